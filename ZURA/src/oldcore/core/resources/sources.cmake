zura_core_sources(
  Page_Repository.cpp
  Repository.cpp
  Resource.cpp
)
