// Custom command.
#include "engine/renderer/CustomCommand.h"

namespace kovra {

CustomCommand::CustomCommand() : RenderCommand(Type::CUSTOM_COMMAND) {}

void CustomCommand::execute() const {
    // An unset function makes the command a no-op instead of throwing std::bad_function_call.
    if (func) {
        func();
    }
}

} // namespace kovra
