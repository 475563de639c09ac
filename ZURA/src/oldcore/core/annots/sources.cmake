zura_core_sources(
  AppearanceDictionary.cpp
  BorderStyle.cpp
  AnnotationsManager.cpp
  PredefinedAppStreamsMan.cpp
  Annotation.cpp
)
