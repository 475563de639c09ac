zura_core_sources(
  CharIterator.cpp
  ElementsExtractor.cpp
  ExceptNumberingTextExtractor.cpp
  PhrasesStoreWrapper.cpp
  TextBlock.cpp
  TextBlockAssembler.cpp
)
