// The configuration singleton: build values, GPU capabilities and settings.
#include "engine/core/Configuration.h"

namespace kovra {

const char* kovraVersion() {
    return "kovra 1.0.0";
}

Configuration* Configuration::s_sharedConfiguration = nullptr;

// The first call builds the instance and fills in its build values; later calls return that same
// one until destroyInstance.
Configuration* Configuration::getInstance() {
    if (s_sharedConfiguration == nullptr) {
        s_sharedConfiguration = new Configuration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void Configuration::destroyInstance() {
    if (s_sharedConfiguration == nullptr) {
        return;
    }
    // Forgotten before the release, so that nothing reached from the destructor finds it.
    Configuration* configuration = s_sharedConfiguration;
    s_sharedConfiguration = nullptr;
    // The next getInstance then builds a fresh instance with no GPU information and every
    // capability flag false.
    configuration->release();
}

Configuration::~Configuration() = default;

// Only writes fixed build values into the settings, so it returns true in every case.
bool Configuration::init() {
    _valueDict["kovra.engine.version"] = Value(kovraVersion());
    _valueDict["kovra.engine.compiled_with_profiler"] = Value(false);
    _valueDict["kovra.engine.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["kovra.engine.build_type"] = Value("RELEASE");
    return true;
}

void Configuration::gatherGPUInfo(const GPUInfo& info) {
    _valueDict["gl.vendor"] = Value(info.vendor);
    _valueDict["gl.renderer"] = Value(info.renderer);
    _valueDict["gl.version"] = Value(info.version);

    // Kept for checkForGLExtension, which searches this text on each call.
    _glExtensions = info.extensions;

    _maxTextureSize = info.maxTextureSize;
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
    _maxTextureUnits = info.maxTextureUnits;
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);
    _maxSamplesAllowed = info.maxSamples;
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    // Each flag is both kept in its field for the getters and stored under its "gl.supports_*"
    // key, so that getInfo shows it.
    _supportsETC =
        recordCapability("gl.supports_ETC1", checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture"));
    _supportsS3TC =
        recordCapability("gl.supports_S3TC", checkForGLExtension("GL_EXT_texture_compression_s3tc"));
    _supportsATITC =
        recordCapability("gl.supports_ATITC", checkForGLExtension("GL_AMD_compressed_ATC_texture"));
    _supportsPVRTC =
        recordCapability("gl.supports_PVRTC", checkForGLExtension("GL_IMG_texture_compression_pvrtc"));
    // NPOT is recorded as supported whatever the driver reports.
    _supportsNPOT = recordCapability("gl.supports_NPOT", true);
    _supportsBGRA8888 =
        recordCapability("gl.supports_BGRA8888", checkForGLExtension("GL_IMG_texture_format_BGRA888"));
    _supportsDiscardFramebuffer = recordCapability("gl.supports_discard_framebuffer",
                                                   checkForGLExtension("GL_EXT_discard_framebuffer"));
    // The search is for a fragment, so any extension name containing "vertex_array_object" sets
    // this flag.
    _supportsShareableVAO =
        recordCapability("gl.supports_vertex_array_object", checkForGLExtension("vertex_array_object"));
}

bool Configuration::checkForGLExtension(const std::string& searchName) const {
    // The empty check makes the answer false before gatherGPUInfo even for an empty name, which
    // find alone would report as found.
    return !_glExtensions.empty() && _glExtensions.find(searchName) != std::string::npos;
}

Value Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    const auto found = _valueDict.find(key);
    return found != _valueDict.end() ? found->second : defaultValue;
}

void Configuration::setValue(const std::string& key, const Value& value) {
    // Replaces any earlier value under the key, including the ones gatherGPUInfo and init wrote.
    _valueDict[key] = value;
}

std::string Configuration::getInfo() const {
    // The whole map is wrapped in one Value so that its description covers every setting.
    return Value(_valueDict).getDescription();
}

bool Configuration::recordCapability(const char* key, bool supported) {
    // Overwrites the entry each time, so a second gatherGPUInfo leaves only the latest answers.
    _valueDict[key] = Value(supported);
    return supported;
}

} // namespace kovra
