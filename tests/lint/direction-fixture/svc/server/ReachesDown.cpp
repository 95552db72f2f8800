// Lint fixture: the service including the protocol and the engine below it, in both forms.
#include "svc/proto/Messages.h"
#include <engine/platform/FileUtils.h>
#include <sys/epoll.h>
