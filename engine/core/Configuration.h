// The process-wide configuration: the engine's build values, the GPU's capabilities and the
// named settings read with a default.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Value.h"

#include <string>

namespace kovra {

// The engine's version text, "kovra 1.0.0".
const char* kovraVersion();

// What the GL driver answers, gathered by the platform layer (core does not call GL).
struct GPUInfo {
    std::string vendor;
    std::string renderer;
    std::string version;
    std::string extensions; // space-separated extension names
    int maxTextureSize = 0;
    int maxTextureUnits = 0; // combined texture image units
    int maxSamples = 0;      // 0 when the context has no multisampling
};

// Build values and GPU capabilities. The capability flags stay false until gatherGPUInfo runs, so
// code that asks earlier takes its software path. Written on the main thread only; after the
// gathering, other threads may read it.
class Configuration : public Ref {
public:
    // Builds the instance and runs init on first use.
    static Configuration* getInstance();
    // Releases the instance; the next getInstance builds a fresh one.
    static void destroyInstance();

    ~Configuration() override;

    // Stores the "kovra.engine.*" build values.
    bool init();
    // Takes over the driver's answers: the capability flags and the "gl.*" settings.
    void gatherGPUInfo(const GPUInfo& info);

    // Whether the name occurs anywhere in the extension string, so a prefix of a longer name
    // matches too; false before gatherGPUInfo.
    bool checkForGLExtension(const std::string& searchName) const;

    // A copy of the stored setting, or of the default when the key is absent.
    Value getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    void setValue(const std::string& key, const Value& value);
    // A readable dump of every setting.
    std::string getInfo() const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    int getMaxTextureUnits() const { return _maxTextureUnits; }
    int getMaxSamplesAllowed() const { return _maxSamplesAllowed; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    bool supportsETC() const { return _supportsETC; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return _supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    int getMaxSupportDirLightInShader() const { return _maxDirLightInShader; }
    int getMaxSupportPointLightInShader() const { return _maxPointLightInShader; }
    int getMaxSupportSpotLightInShader() const { return _maxSpotLightInShader; }

private:
    Configuration() = default;

    // Stores a capability flag under its key.
    bool recordCapability(const char* key, bool supported);

    static Configuration* s_sharedConfiguration;

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    std::string _glExtensions; // a copy: the driver's text dies with its context
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    ValueMap _valueDict;
};

} // namespace kovra
