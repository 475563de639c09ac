zura_core_sources(
  Content_Bytes.cpp
  Content_Resource_Loader.cpp
  Content_Stream_Lexer.cpp
  Content_Stream_Parser.cpp
)
