# Each source folder is one static library made of every .cpp in it but
# main.cpp, so adding a class is adding its two files.
function(duskmar_folder_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
endfunction()

# Links a folder library with its dependencies; whoever links the library
# gets them too, since its headers include theirs.
function(duskmar_folder_link name)
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# A program made of a folder's main.cpp, installed into bin.
function(duskmar_folder_program name dir)
  add_executable(${name} "${dir}/main.cpp")
  target_link_libraries(${name} PRIVATE ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()
