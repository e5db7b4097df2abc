#import <Foundation/Foundation.h>
#import "OrrelinMonitor/JSONLine.hpp"
