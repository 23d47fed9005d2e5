# JUCE's modules compiled once into one static library, `tessaly_juce`.
# Everything else (the system library, the plug-in wrappers, tools and tests)
# links it and receives the same module settings, so JUCE never compiles twice.

find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian's JUCE has its bundled codecs and image libraries removed; use the system ones.
pkg_check_modules(TESSALY_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg zlib)
_juce_create_pkgconfig_target(JUCE_IMG_LINUX_DEPS libpng libjpeg)
_juce_create_pkgconfig_target(JUCE_CURL_LINUX_DEPS libcurl)

set(TESSALY_JUCE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_graphics
    juce_gui_basics
    juce_gui_extra
    juce_audio_basics
    juce_audio_formats
    juce_audio_processors
    juce_dsp
    juce_opengl
    juce_cryptography)

# The VST2-compatible interface: our header layer over Debian's FST (see
# apps/flagship/tessaly/platform/vst2). The framework's VST2 hosting (used by
# the host tool) and the plug-in's VST2 wrapper both compile against it.
set(TESSALY_VST2_INTERFACE_DIR "${PROJECT_SOURCE_DIR}/apps/flagship/tessaly/platform/vst2")
find_path(TESSALY_FST_INCLUDE_DIR pluginterfaces/fst/fst.h)
if(NOT TESSALY_FST_INCLUDE_DIR)
    message(FATAL_ERROR "FST's headers are missing; install Debian's fst-dev (scripts/install-deps.sh)")
endif()

# Settings shared by every translation unit that includes a JUCE header.
# VST3 hosts deliver pitch bend, channel pressure and controllers only through
# the parameters that JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS maps, so an MPE
# instrument needs it on. Modal loops are only used by tests that pump messages.
# Assertions are logged in every build (through juce::Logger), so that the
# test harness can turn a failed framework assertion into a test failure.
set(TESSALY_JUCE_SETTINGS
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_VST3_EMULATE_MIDI_CC_WITH_PARAMETERS=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_CHECK_MEMORY_LEAKS=0
    JUCE_LOG_ASSERTIONS=1
    JUCE_DISABLE_CAUTIOUS_PARAMETER_ID_CHECKING=1)

set(_juce_module_dir "${JUCE_MODULES_DIR}")
set(_juce_sources)
foreach(_module IN LISTS TESSALY_JUCE_MODULES)
    get_target_property(_module_sources juce::${_module} INTERFACE_JUCE_MODULE_SOURCES)
    foreach(_src IN LISTS _module_sources)
        # The module interface lists every platform's unity files; keep those for this platform.
        if(_src MATCHES "\\.(mm|r)$")
            continue()
        endif()
        # gui_basics compiles through a unity file of ours that includes the module's and adds the
        # window frame-timer pause (cmake/framework/juce_gui_basics_frames.cpp).
        if(_src MATCHES "/juce_gui_basics/juce_gui_basics\\.cpp$")
            set(_src "${PROJECT_SOURCE_DIR}/cmake/framework/juce_gui_basics_frames.cpp")
        endif()
        # events compiles through one that adds a way to end the framework's timer thread at
        # process exit (cmake/framework/juce_events_exit.cpp).
        if(_src MATCHES "/juce_events/juce_events\\.cpp$")
            set(_src "${PROJECT_SOURCE_DIR}/cmake/framework/juce_events_exit.cpp")
        endif()
        list(APPEND _juce_sources "${_src}")
    endforeach()
endforeach()
foreach(_unity IN ITEMS juce_gui_basics_frames.cpp juce_events_exit.cpp)
    if(NOT "${PROJECT_SOURCE_DIR}/cmake/framework/${_unity}" IN_LIST _juce_sources)
        message(FATAL_ERROR "The module unity file that ${_unity} replaces was not found; review cmake/TessalyJuce.cmake")
    endif()
endforeach()

add_library(tessaly_juce STATIC ${_juce_sources})
target_compile_features(tessaly_juce PUBLIC cxx_std_17)
target_compile_definitions(tessaly_juce PUBLIC
    ${TESSALY_JUCE_SETTINGS}
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:Debug>,_DEBUG=1,NDEBUG=1 _NDEBUG=1>
    LINUX=1)
foreach(_module IN LISTS TESSALY_JUCE_MODULES)
    target_compile_definitions(tessaly_juce PUBLIC JUCE_MODULE_AVAILABLE_${_module}=1)
endforeach()
target_include_directories(tessaly_juce SYSTEM PUBLIC
    "${_juce_module_dir}"
    "${_juce_module_dir}/juce_audio_processors/format_types/VST3_SDK")
target_include_directories(tessaly_juce SYSTEM PRIVATE
    "${TESSALY_VST2_INTERFACE_DIR}"
    "${TESSALY_FST_INCLUDE_DIR}"
    "${_juce_module_dir}/juce_audio_processors/format_types/LV2_SDK"
    "${_juce_module_dir}/juce_audio_processors/format_types/LV2_SDK/lv2")
target_link_libraries(tessaly_juce PUBLIC
    juce::pkgconfig_juce_graphics_LINUX_DEPS
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    juce::pkgconfig_JUCE_CURL_LINUX_DEPS
    PkgConfig::TESSALY_CODECS
    GL rt dl pthread)
# JUCE's own code is not ours to warn about.
target_compile_options(tessaly_juce PRIVATE -w)
