zura_core_sources(
  Core_Exception.cpp
  Core_Strings.cpp
  Core_Strings_Ansi.cpp
  File.cpp
  File_Reader_Lock.cpp
  Resource_Paths.cpp
)
