// The helper: the installed headers and the platform's foundation, from Objective-C++ too.
#import <Foundation/Foundation.h>

#import "OrrelinCore/SensorFeedStore.hpp"
#include <OrrelinPlatform/Posix/AtomicReplace.hpp>
#include "OrrelinSensors/Linux/Autostart.hpp"
