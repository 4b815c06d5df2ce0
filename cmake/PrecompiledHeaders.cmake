# SPDX-License-Identifier: GPL-3.0-or-later
# Precompiled headers for the heavy headers that most of our sources include: Qt, nlohmann json,
# QCoro and GoogleTest take longer to parse than most of our files take to compile, once for each
# file. A target names the groups that it may use; a group stands only in a target that links
# the library behind it, so that the headers of a library that a layer must not use never reach
# its sources this way:
#
#   corvelle_precompile_headers(corvelle_core std qt_core qt_widgets json qcoro)
#
# groups: std (the standard library), qt_core, qt_widgets (Qt Gui and Widgets), json
# (nlohmann json), qcoro, gtest (GoogleTest and GoogleMock), qt_test.
#
# The headers are added to the target's own sources only (PRIVATE); a file still includes what it
# uses, since the header is dropped in a build that disables precompiled headers
# (-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON), which compiles every file as it is.
include_guard(GLOBAL)

set(CORVELLE_PCH_std
  <algorithm> <chrono> <cstdint> <exception> <functional> <map> <memory> <optional> <string>
  <utility> <variant> <vector>)
set(CORVELLE_PCH_qt_core
  <QCoreApplication> <QDir> <QMetaObject> <QObject> <QPointer> <QString> <QTimer>)
set(CORVELLE_PCH_qt_widgets
  <QApplication> <QKeyEvent> <QLabel> <QPainter> <QVBoxLayout> <QWidget>)
set(CORVELLE_PCH_json <nlohmann/json.hpp>)
set(CORVELLE_PCH_qcoro <QCoro/QCoroTask>)
set(CORVELLE_PCH_gtest <gmock/gmock.h> <gtest/gtest.h>)
set(CORVELLE_PCH_qt_test <QSignalSpy> <QTemporaryDir> <QTest>)

function(corvelle_precompile_headers target)
  if(NOT ARGN)
    message(FATAL_ERROR "corvelle_precompile_headers(${target}): name the header groups")
  endif()
  set(headers)
  foreach(group IN LISTS ARGN)
    if(NOT DEFINED CORVELLE_PCH_${group})
      message(FATAL_ERROR "corvelle_precompile_headers(${target}): no header group '${group}'")
    endif()
    list(APPEND headers ${CORVELLE_PCH_${group}})
  endforeach()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
