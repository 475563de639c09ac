zura_core_sources(
  Icc_Profile.cpp
)
