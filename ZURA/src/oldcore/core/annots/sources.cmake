zura_core_sources(
  AppearanceDictionary.cpp
  BorderStyle.cpp
  PredefinedAppStreamsMan.cpp
)
