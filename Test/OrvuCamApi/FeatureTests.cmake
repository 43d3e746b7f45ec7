# Feature functions: the register conversions on their own, every function through one table,
# each shape on the simulated camera, and the branches of the second camera kind through the
# library's camera type seam.
add_executable(camapi_feature_unit_tests FeatureConversionTest.cpp
  "${CMAKE_SOURCE_DIR}/Source/OrvuCamApi/src/IidcConversion.cpp")
target_include_directories(camapi_feature_unit_tests PRIVATE
  "${CMAKE_SOURCE_DIR}/Source/OrvuCamApi/src" "${CMAKE_SOURCE_DIR}/Source/OrvuCamUtl/src")
target_link_libraries(camapi_feature_unit_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(camapi_feature_unit_tests TEST_PREFIX "CamApi." DISCOVERY_TIMEOUT 60)

camapi_test_program(camapi_feature_tests FeatureTest.cpp FeatureTransferSizeTest.cpp FeatureTableTest.cpp FeatureBlockTest.cpp FeatureImageTest.cpp FeatureNodeTest.cpp FeatureNotifyTest.cpp)
# GenApi's interface, to hold a thread in a node callback on a node the camera API named.
target_include_directories(camapi_feature_tests PRIVATE "${CMAKE_SOURCE_DIR}/Source/GenApi/include")

# The library's code linked statically, so that a test can set its camera type seam.
get_target_property(camapi_sources OrvuCamApi_64 SOURCES)
get_target_property(camapi_includes OrvuCamApi_64 INCLUDE_DIRECTORIES)
add_library(camapi_seam_static STATIC ${camapi_sources})
target_include_directories(camapi_seam_static PUBLIC ${camapi_includes})
target_link_libraries(camapi_seam_static PUBLIC orvu_common Threads::Threads ${CMAKE_DL_LIBS})
add_executable(camapi_feature_seam_tests FeatureSeamTest.cpp FeatureTest.cpp CamApiTest.cpp
  "${CMAKE_SOURCE_DIR}/Test/OrvuU3vCamApi/TestSdk.cpp")
target_include_directories(camapi_feature_seam_tests PRIVATE
  "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/Test/OrvuU3vCamApi" "${CMAKE_SOURCE_DIR}/Test/CameraSim/include")
target_link_libraries(camapi_feature_seam_tests PRIVATE camapi_seam_static GTest::gtest_main)
target_compile_definitions(camapi_feature_seam_tests PRIVATE
  CAMLIB_TRANSPORT="$<TARGET_FILE:OrvuU3vApi2_64>" CAMAPI_CAMLIB="$<TARGET_FILE:OrvuU3vCamApi_64>")
add_dependencies(camapi_feature_seam_tests OrvuU3vApi2_64 OrvuU3vCamApi_64 camsim_usb)
gtest_discover_tests(camapi_feature_seam_tests TEST_PREFIX "CamApi." DISCOVERY_TIMEOUT 60
                     PROPERTIES TIMEOUT 300 ENVIRONMENT "LD_LIBRARY_PATH=${CMAKE_BINARY_DIR}/camsim")
