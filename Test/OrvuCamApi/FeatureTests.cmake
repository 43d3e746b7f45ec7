# Feature functions: the register conversions on their own, every function through one table,
# each shape on the simulated camera, and the branches of the second camera kind through the
# library's camera type seam.
add_executable(camapi_feature_unit_tests FeatureConversionTest.cpp
  "${CMAKE_SOURCE_DIR}/Source/OrvuCamApi/src/IidcConversion.cpp")
target_include_directories(camapi_feature_unit_tests PRIVATE
  "${CMAKE_SOURCE_DIR}/Source/OrvuCamApi/src" "${CMAKE_SOURCE_DIR}/Source/OrvuCamUtl/src")
target_link_libraries(camapi_feature_unit_tests PRIVATE GTest::gtest_main)
gtest_discover_tests(camapi_feature_unit_tests TEST_PREFIX "CamApi." DISCOVERY_TIMEOUT 60)

camapi_test_program(camapi_feature_tests FeatureTest.cpp FeatureTransferSizeTest.cpp FeatureTableTest.cpp FeatureBlockTest.cpp FeatureImageTest.cpp FeatureNodeTest.cpp)
