# The window's QML as the QML module "Kelvane" (import Kelvane), backed by kelvane_app: the QML
# compiler turns the files into byte code and C++ at build time, and the kelvane_app_qmllint
# target checks them against the types of the module's C++ side and of Qt's modules. A C++ type
# joins the module by QML_ELEMENT (or QML_NAMED_ELEMENT, QML_SINGLETON) in its own header:
# qmltyperegistrar reads every header kelvane_app's moc reads. A file dropped into src/app/qml/ is picked up when CMake configures again.
set(kelvane_qml_dir ${CMAKE_CURRENT_LIST_DIR})
file(GLOB_RECURSE kelvane_qml_files CONFIGURE_DEPENDS RELATIVE ${kelvane_qml_dir} ${kelvane_qml_dir}/*.qml)
file(GLOB_RECURSE kelvane_qml_resources CONFIGURE_DEPENDS RELATIVE ${kelvane_qml_dir} ${kelvane_qml_dir}/*.svg)
# The module's paths are the files' paths below src/app/qml, whichever folder includes this.
foreach(file IN LISTS kelvane_qml_files kelvane_qml_resources)
  set_source_files_properties(${kelvane_qml_dir}/${file} PROPERTIES QT_RESOURCE_ALIAS ${file})
endforeach()
set_source_files_properties(${kelvane_qml_dir}/Theme.qml ${kelvane_qml_dir}/components/LevelPacer.qml PROPERTIES
  QT_QML_SINGLETON_TYPE TRUE)
list(TRANSFORM kelvane_qml_files PREPEND ${kelvane_qml_dir}/)
list(TRANSFORM kelvane_qml_resources PREPEND ${kelvane_qml_dir}/)
# Qt 6.5's place for modules in the resources (qrc:/qt/qml/Kelvane/…). No plugin: the program
# and the tests link the types in with kelvane_app (app/shell/QmlModule.cpp keeps them in).
qt_add_qml_module(kelvane_app
  URI Kelvane
  VERSION 1.0
  RESOURCE_PREFIX /qt/qml
  OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/qml/Kelvane
  NO_PLUGIN
  # The log filter's base classes come from there, the QR items' and the crop editor's
  # (QQuickPaintedItem) from QtQuick; the tools must know both.
  DEPENDENCIES QtQml.Models QtQuick
  QML_FILES ${kelvane_qml_files}
  RESOURCES ${kelvane_qml_resources}
  OUTPUT_TARGETS kelvane_qml_targets)
# Qt 6.4's qmltyperegistrar includes each type's header by its bare name: the registration file
# looks in every folder of the app (their headers' names differ).
file(GLOB kelvane_app_headers CONFIGURE_DEPENDS ${kelvane_qml_dir}/../*/*.hpp)
list(TRANSFORM kelvane_app_headers REPLACE "/[^/]+$" "" OUTPUT_VARIABLE kelvane_app_folders)
list(REMOVE_DUPLICATES kelvane_app_folders)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/kelvane_app_qmltyperegistrations.cpp PROPERTIES
  INCLUDE_DIRECTORIES "${kelvane_app_folders}")

# English wording of the interface texts, compiled by Qt's lrelease (Debian's qt6-l10n-tools).
find_program(KELVANE_LRELEASE NAMES lrelease lrelease-qt6 PATHS /usr/lib/qt6/bin REQUIRED)
set(kelvane_ts ${CMAKE_CURRENT_LIST_DIR}/../i18n/kelvane_en.ts)
set(kelvane_qm ${CMAKE_CURRENT_BINARY_DIR}/i18n/kelvane_en.qm)
add_custom_command(OUTPUT ${kelvane_qm}
  COMMAND ${KELVANE_LRELEASE} -silent ${kelvane_ts} -qm ${kelvane_qm}
  DEPENDS ${kelvane_ts} COMMENT "Englische Übersetzung")
set_source_files_properties(${kelvane_qm} PROPERTIES GENERATED ON QT_RESOURCE_ALIAS kelvane_en.qm)
qt_add_resources(kelvane_app kelvane_i18n PREFIX /i18n FILES ${kelvane_qm})
