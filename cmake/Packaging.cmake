# `make package`: two Debian packages made by CPack from the install rules below.
#   nearkit          the executable, the engines module, the indexer's systemd user unit; no Qt
#   nearkit-desktop  the tray module, its launcher and icons; depends on nearkit
# The modules go to lib/nearkit/, where the executable looks for them beside its own bin/.

set(NEARKIT_PACKAGE_PREFIX /usr)
set(NEARKIT_MAINTAINER "Tarsel Nearkit maintainers <nearkit@tarsel.invalid>")
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)

set(NEARKIT_UNIT_EXECUTABLE ${NEARKIT_PACKAGE_PREFIX}/bin/nearkit)
configure_file(${packaging}/nearkit-indexer.service.in ${generated}/nearkit-indexer.service @ONLY)
set(NEARKIT_DESKTOP_EXECUTABLE nearkit)
configure_file(${packaging}/nearkit.desktop.in ${generated}/nearkit.desktop @ONLY)
# Debian wants a changelog in every package (a native one: changelog.gz); dated by SOURCE_DATE_EPOCH where it is set.
string(TIMESTAMP NEARKIT_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${packaging}/changelog.in ${generated}/changelog @ONLY)
add_custom_command(OUTPUT ${generated}/changelog.gz
    COMMAND gzip -9nc ${generated}/changelog > ${generated}/changelog.gz
    DEPENDS ${generated}/changelog)
configure_file(${packaging}/nearkit.1 ${generated}/nearkit.1 @ONLY)
add_custom_command(OUTPUT ${generated}/nearkit.1.gz
    COMMAND gzip -9nc ${generated}/nearkit.1 > ${generated}/nearkit.1.gz
    DEPENDS ${generated}/nearkit.1)
add_custom_target(nearkit_changelog ALL DEPENDS ${generated}/changelog.gz ${generated}/nearkit.1.gz)

install(TARGETS nearkit RUNTIME DESTINATION bin COMPONENT nearkit)
install(TARGETS nearkit_engines LIBRARY DESTINATION lib/nearkit COMPONENT nearkit)
install(FILES ${generated}/nearkit-indexer.service DESTINATION lib/systemd/user COMPONENT nearkit)
install(FILES ${generated}/nearkit.1.gz DESTINATION share/man/man1 COMPONENT nearkit)
if(NEARKIT_MENUBAR)
    install(TARGETS nearkit_menubar LIBRARY DESTINATION lib/nearkit COMPONENT nearkit-desktop)
    install(FILES ${generated}/nearkit.desktop DESTINATION share/applications COMPONENT nearkit-desktop)
    install(FILES ${PROJECT_SOURCE_DIR}/src/ui/icons/nearkit.svg ${PROJECT_SOURCE_DIR}/src/ui/icons/nearkit-symbolic.svg
            DESTINATION share/icons/hicolor/scalable/apps COMPONENT nearkit-desktop)
    install(FILES ${packaging}/nearkit-desktop.lintian-overrides RENAME nearkit-desktop
            DESTINATION share/lintian/overrides COMPONENT nearkit-desktop)
endif()
foreach(component nearkit nearkit-desktop)
    install(FILES ${packaging}/copyright ${generated}/changelog.gz
            DESTINATION share/doc/${component} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nearkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tarsel)
set(CPACK_PACKAGE_CONTACT ${NEARKIT_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${NEARKIT_PACKAGE_PREFIX})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(NEARKIT_MENUBAR)
    set(CPACK_COMPONENTS_ALL nearkit nearkit-desktop)
else()
    set(CPACK_COMPONENTS_ALL nearkit)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${NEARKIT_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# CPack's postinst and postrm run ldconfig for any shared object under /usr/lib, our modules
# included, though nothing links them (lintian: maintscript-calls-ldconfig). Only scripts of our
# own stop that, and scripts with nothing to do are an error of their own (maintainer-script-empty).

set(CPACK_DEBIAN_NEARKIT_PACKAGE_NAME nearkit)
set(CPACK_DEBIAN_NEARKIT_PACKAGE_SECTION utils)
# The OCR language data, which no library pulls in.
set(CPACK_DEBIAN_NEARKIT_PACKAGE_DEPENDS "tesseract-ocr-kor, tesseract-ocr-eng, tesseract-ocr-osd")
set(CPACK_COMPONENT_NEARKIT_DESCRIPTION
    "local files as plain text for AI apps (MCP server)\n"
    "Nearkit gives AI apps such as Claude Code, Codex CLI, Gemini CLI, Cursor\n"
    "and VS Code tools that turn files on this computer into plain text: PDF\n"
    "text layers with Korean and English OCR for scanned pages, images, Word,\n"
    "OpenDocument, RTF, HWP and HWPX documents, spreadsheets, slides and\n"
    "e-books, and a search of local files by words in their names or contents.\n"
    "This package holds the MCP server, the nearkit command line and a systemd\n"
    "user unit that keeps the file index fresh without a desktop.")

set(CPACK_DEBIAN_NEARKIT-DESKTOP_PACKAGE_NAME nearkit-desktop)
set(CPACK_DEBIAN_NEARKIT-DESKTOP_PACKAGE_SECTION utils)
set(CPACK_COMPONENT_NEARKIT-DESKTOP_DEPENDS nearkit)
set(CPACK_COMPONENT_NEARKIT-DESKTOP_DESCRIPTION
    "local files as plain text for AI apps (tray app)\n"
    "The tray app of Nearkit: it connects the AI apps to Nearkit's tools with\n"
    "one click each, shows how many tool calls each made, and keeps the file\n"
    "index fresh while the desktop session runs.")

include(CPack)
