# Each source folder is one library made of every .cpp in it but main.cpp,
# so adding a class is adding its two files. A folder with no sources yet
# is an interface library, so that its dependants link all the same.
function(duskmar_folder_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp")
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
  endif()
endfunction()

# Links a folder library with its dependencies, whichever kind it is.
function(duskmar_folder_link name)
  get_target_property(kind ${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# A program made of a folder's main.cpp, once that file exists.
function(duskmar_folder_program name dir)
  if(EXISTS "${dir}/main.cpp")
    add_executable(${name} "${dir}/main.cpp")
    target_link_libraries(${name} PRIVATE ${ARGN})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
    install(TARGETS ${name} RUNTIME DESTINATION bin)
  endif()
endfunction()
