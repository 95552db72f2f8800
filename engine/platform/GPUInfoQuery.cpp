// Driver queries behind the configuration's GPU capabilities.
#include "engine/platform/GPUInfoQuery.h"

#include "engine/platform/GLFunctions.h"

#include <charconv>

namespace kovra {
namespace {

// The multisample limit's names: ES 3 and most extensions share one enum, IMG has its own.
constexpr GLenum kMaxSamples = 0x8D57;
constexpr GLenum kMaxSamplesIMG = 0x9135;

struct MultisampleExtension {
    const char* name;
    GLenum maxSamples;
};

constexpr MultisampleExtension kMultisampleExtensions[] = {
    {"GL_APPLE_framebuffer_multisample", kMaxSamples},
    {"GL_EXT_multisampled_render_to_texture", kMaxSamples},
    {"GL_ANGLE_framebuffer_multisample", kMaxSamples},
    {"GL_NV_framebuffer_multisample", kMaxSamples},
    {"GL_IMG_multisampled_render_to_texture", kMaxSamplesIMG},
};

std::string glText(GLenum name) {
    const GLubyte* text = KV_GL(GetString(name));
    return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

int glInteger(GLenum name) {
    GLint value = 0;
    KV_GL(GetIntegerv(name, &value));
    return value;
}

// Whole-name match in the space-separated list: a name must not match a longer one it prefixes.
bool hasExtension(std::string_view extensions, std::string_view name) {
    for (std::size_t at = extensions.find(name); at != std::string_view::npos;
         at = extensions.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        const bool startsWord = at == 0 || extensions[at - 1] == ' ';
        const bool endsWord = end == extensions.size() || extensions[end] == ' ';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

// The major number of "OpenGL ES 3.2 Mesa …" or of a desktop "4.6 …"; 0 when there is none.
int majorVersion(std::string_view version) {
    constexpr std::string_view kESPrefix = "OpenGL ES ";
    if (version.starts_with(kESPrefix)) {
        version.remove_prefix(kESPrefix.size());
    }
    int major = 0;
    std::from_chars(version.data(), version.data() + version.size(), major);
    return major;
}

} // namespace

GLenum maxSamplesQuery(std::string_view version, std::string_view extensions) {
    if (majorVersion(version) >= 3) {
        return kMaxSamples;
    }
    for (const MultisampleExtension& extension : kMultisampleExtensions) {
        if (hasExtension(extensions, extension.name)) {
            return extension.maxSamples;
        }
    }
    return 0;
}

GPUInfo queryGPUInfo() {
    GPUInfo info;
    info.vendor = glText(GL_VENDOR);
    info.renderer = glText(GL_RENDERER);
    info.version = glText(GL_VERSION);
    info.extensions = glText(GL_EXTENSIONS);
    info.maxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);
    info.maxTextureUnits = glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    const GLenum samplesQuery = maxSamplesQuery(info.version, info.extensions);
    if (samplesQuery != 0) {
        info.maxSamples = glInteger(samplesQuery);
    }
    return info;
}

} // namespace kovra
