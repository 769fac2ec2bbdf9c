# Desktop integration and the Debian package. The programs and what they read at run time are
# installed by their own folders into HALVARD_INSTALL_APPDIR.

if(TARGET halvard)
    set(HALVARD_APP_PATH ${CMAKE_INSTALL_PREFIX}/${HALVARD_INSTALL_APPDIR})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/halvard.desktop.in
        ${CMAKE_BINARY_DIR}/packaging/halvard.desktop @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/halvard.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    file(GLOB halvard_icons ${PROJECT_SOURCE_DIR}/packaging/icons/halvard-*.png)
    foreach(icon ${halvard_icons})
        string(REGEX REPLACE ".*halvard-([0-9]+)\\.png$" "\\1" size ${icon})
        install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME halvard.png)
    endforeach()
endif()

set(CPACK_PACKAGE_NAME halvard)
set(CPACK_PACKAGE_VENDOR "Norvik")
set(CPACK_PACKAGE_CONTACT "Halvard maintainers <halvard@norvik.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Manage the wireless access points of a LAN")
set(CPACK_PACKAGE_DESCRIPTION "Halvard discovers the wireless access points of one device family on \
the LAN, lists and rates them, edits their settings one at a time or in batches, reboots, resets \
and locates them, upgrades their firmware from a local web server, registers them with an access \
controller and switches their telnet service. A window (halvard) and a command-line front end \
(halvard-cli).")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
# The libraries the programs link (Qt, libmosquitto, the C++ runtime) come from dpkg-shlibdeps;
# what is only loaded at run time is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt5sql5-sqlite, nodejs (>= 18), fonts-noto-cjk | fonts-wqy-microhei, adduser")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qttranslations5-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/deb/postinst ${PROJECT_SOURCE_DIR}/packaging/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The site agent as a system service (packaging/systemd), with its page.
if(TARGET halvard-agent)
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/systemd/halvard-agent.service
        DESTINATION lib/systemd/system)
    install(FILES ${PROJECT_SOURCE_DIR}/docs/agent.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/halvard)
endif()

set(CPACK_STRIP_FILES ON)
include(CPack)
