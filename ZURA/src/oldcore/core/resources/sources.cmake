zura_core_sources(
  PageRepository.cpp
  Repository.cpp
  Resource.cpp
)
