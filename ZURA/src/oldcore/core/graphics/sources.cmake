zura_core_sources(
  Image.cpp
)
