# QuickJS 2021-03-27, built from its C sources as a static library without its
# operating-system library (quickjs-libc): scripts get no file or process access.
# Its regular-expression matcher and generic array loops are patched to poll
# the interrupt handler.
set(BRIXC_QUICKJS_DIR "${CMAKE_SOURCE_DIR}/.deps/quickjs-2021-03-27"
    CACHE PATH "Folder holding the pinned QuickJS sources")
# The fetch step also applies our patch (tools/quickjs-interrupt.patch);
# it runs at every configure and returns at once when the folder is up to date,
# so a folder fetched before the patch changed is fetched again.
execute_process(
  COMMAND bash "${CMAKE_SOURCE_DIR}/tools/fetch-quickjs.sh" "${BRIXC_QUICKJS_DIR}"
  RESULT_VARIABLE quickjs_fetch_result)
if(NOT quickjs_fetch_result EQUAL 0)
  message(FATAL_ERROR "Could not fetch the QuickJS sources (see above)")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/tools/fetch-quickjs.sh"
  "${CMAKE_SOURCE_DIR}/tools/quickjs-interrupt.patch")
file(READ "${BRIXC_QUICKJS_DIR}/VERSION" BRIXC_QUICKJS_VERSION)
string(STRIP "${BRIXC_QUICKJS_VERSION}" BRIXC_QUICKJS_VERSION)

add_library(quickjs STATIC
  ${BRIXC_QUICKJS_DIR}/quickjs.c
  ${BRIXC_QUICKJS_DIR}/libregexp.c
  ${BRIXC_QUICKJS_DIR}/libunicode.c
  ${BRIXC_QUICKJS_DIR}/cutils.c)
target_compile_definitions(quickjs PRIVATE _GNU_SOURCE
  CONFIG_VERSION="${BRIXC_QUICKJS_VERSION}")
# Third-party code: its own warnings are not ours to fix, and it is not
# instrumented by the sanitizers (only our code is under test there).
target_compile_options(quickjs PRIVATE -w -fno-sanitize=all)
target_include_directories(quickjs SYSTEM PUBLIC ${BRIXC_QUICKJS_DIR})
target_link_libraries(quickjs PUBLIC m)
