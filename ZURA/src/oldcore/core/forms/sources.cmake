zura_core_sources(
  CommandInterface.cpp
  VariableText.cpp
  VariableTextLayout.cpp
)
