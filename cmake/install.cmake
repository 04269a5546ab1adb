# The version every program reports, and what `cmake --install` and
# `cpack` put on a machine.

# One version text for all programs (src/core/version.cpp).
target_compile_definitions(tavo_core PRIVATE TAVO_VERSION="${PROJECT_VERSION}")

include(GNUInstallDirs)
install(TARGETS tavoc tavo tavodump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
