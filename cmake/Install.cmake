# Install layout: the SDK folder that the libraries load each other from ($ORVUCAMSDK, which
# Sys_Initialize sets to /opt/OrvuCamSDK/ when it is unset).
#   lib/      the four libraries (from a 32-bit build the four without "_64", beside them) and the
#             configuration file OrvuCamSDK.cfg, a commented example
#   include/  the headers an application compiles against
#   bin/      the viewer
#   the udev rule that lets a group open the cameras: into /etc/udev/rules.d for the default
#   prefix (or with ORVU_UDEV_RULE_TO_SYSTEM), else under the prefix's share/OrvuCamSDK/udev/
# The libraries look in lib/ whatever GNUInstallDirs would choose for libraries.
include(GNUInstallDirs)

set(ORVU_SDK_FOLDER "/opt/OrvuCamSDK")
set(ORVU_UDEV_GROUP "plugdev" CACHE STRING "Group whose members may open the cameras (udev rule)")
option(ORVU_UDEV_RULE_TO_SYSTEM
       "Install the udev rule into /etc/udev/rules.d also when the prefix is not /opt/OrvuCamSDK" OFF)

install(TARGETS OrvuU3vApi2_64 OrvuU3vCamApi_64 OrvuCamApi_64 OrvuCamUtl_64 LIBRARY DESTINATION lib)

install(FILES
  "${CMAKE_SOURCE_DIR}/Source/OrvuCamApi/src/OrvuCamApi.h"
  "${CMAKE_SOURCE_DIR}/Source/OrvuCamApi/src/OrvuCamFeature.h"
  "${CMAKE_SOURCE_DIR}/Source/OrvuCamUtl/src/OrvuCamUtl.h"
  "${CMAKE_SOURCE_DIR}/Source/OrvuCamUtl/src/OrvuCamTypes.h"
  DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

if(TARGET OrvuCamLinuxViewer)
  set_target_properties(OrvuCamLinuxViewer PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
  install(TARGETS OrvuCamLinuxViewer RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endif()

# The configuration file the user edited survives a new install.
set(ORVU_CONFIG_EXAMPLE "${CMAKE_SOURCE_DIR}/install/OrvuCamSDK.cfg")
install(CODE "
  if(NOT EXISTS \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/OrvuCamSDK.cfg\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib\" TYPE FILE FILES \"${ORVU_CONFIG_EXAMPLE}\")
  else()
    message(STATUS \"Kept: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/OrvuCamSDK.cfg\")
  endif()")

# udev matches idVendor as four lower-case hex digits.
math(EXPR ORVU_UDEV_VENDOR "${ORVU_U3V_VENDOR_ID}" OUTPUT_FORMAT HEXADECIMAL)
string(REGEX REPLACE "^0x" "" ORVU_UDEV_VENDOR "${ORVU_UDEV_VENDOR}")
string(TOLOWER "${ORVU_UDEV_VENDOR}" ORVU_UDEV_VENDOR)
while(ORVU_UDEV_VENDOR MATCHES "^.?.?.?$")
  string(PREPEND ORVU_UDEV_VENDOR "0")
endwhile()
set(ORVU_UDEV_RULE "${CMAKE_BINARY_DIR}/install/60-orvucamsdk.rules")
configure_file("${CMAKE_SOURCE_DIR}/install/60-orvucamsdk.rules.in" "${ORVU_UDEV_RULE}" @ONLY)
# Decided when installing, since `cmake --install --prefix` may name another prefix; file(INSTALL)
# puts DESTDIR in front of the folder, so a staged install never writes the real /etc.
install(CODE "
  string(REGEX REPLACE \"/+$\" \"\" _orvu_prefix \"\${CMAKE_INSTALL_PREFIX}\")
  if(_orvu_prefix STREQUAL \"${ORVU_SDK_FOLDER}\" OR ${ORVU_UDEV_RULE_TO_SYSTEM})
    set(_orvu_rules_dir \"/etc/udev/rules.d\")
  else()
    set(_orvu_rules_dir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/OrvuCamSDK/udev\")
  endif()
  file(INSTALL DESTINATION \"\${_orvu_rules_dir}\" TYPE FILE FILES \"${ORVU_UDEV_RULE}\")")
