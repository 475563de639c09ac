zura_core_sources(
  AppearanceDictionary.cpp
  BorderStyle.cpp
  Annotation.cpp
  MarkupAnnotation.cpp
  PredefinedAppStreamsMan.cpp
  AnnotationsManager.cpp
)
