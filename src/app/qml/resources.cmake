# The window's QML, our symbol set and the English translation, as plain resources: rcc only,
# no QML compilation, which keeps the build cheap. A file dropped into src/app/qml/ is picked
# up when CMake configures again.
file(GLOB_RECURSE KELVANE_QML_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/*.qml ${CMAKE_CURRENT_LIST_DIR}/*.svg ${CMAKE_CURRENT_LIST_DIR}/*.js)
list(TRANSFORM KELVANE_QML_FILES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
qt_add_resources(kelvane_app kelvane_qml PREFIX /qml BASE ${CMAKE_CURRENT_LIST_DIR} FILES ${KELVANE_QML_FILES})

# English wording of the interface texts, compiled by Qt's lrelease (Debian's qt6-l10n-tools).
find_program(KELVANE_LRELEASE NAMES lrelease lrelease-qt6 PATHS /usr/lib/qt6/bin REQUIRED)
set(kelvane_ts ${CMAKE_CURRENT_LIST_DIR}/../i18n/kelvane_en.ts)
set(kelvane_qm ${CMAKE_CURRENT_BINARY_DIR}/i18n/kelvane_en.qm)
add_custom_command(OUTPUT ${kelvane_qm}
  COMMAND ${KELVANE_LRELEASE} -silent ${kelvane_ts} -qm ${kelvane_qm}
  DEPENDS ${kelvane_ts} COMMENT "Englische Übersetzung")
set_source_files_properties(${kelvane_qm} PROPERTIES GENERATED ON QT_RESOURCE_ALIAS kelvane_en.qm)
qt_add_resources(kelvane_app kelvane_i18n PREFIX /i18n FILES ${kelvane_qm})
