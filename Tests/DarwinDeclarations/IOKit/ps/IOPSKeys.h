/* Declarations for the syntax-only macOS check, from docs/platform/macos.md#power-sources:
 * the keys and values are C string literals, to be wrapped in CFSTR(). */
#ifndef ORRELIN_DARWIN_IOKIT_PS_IOPSKEYS_H
#define ORRELIN_DARWIN_IOKIT_PS_IOPSKEYS_H
#define kIOPSTypeKey "Type"
#define kIOPSInternalBatteryType "InternalBattery"
#define kIOPSUPSType "UPS"
#define kIOPSCurrentCapacityKey "Current Capacity"
#define kIOPSMaxCapacityKey "Max Capacity"
#define kIOPSIsChargingKey "Is Charging"
#define kIOPSIsChargedKey "Is Charged"
#define kIOPSPowerSourceStateKey "Power Source State"
#define kIOPSACPowerValue "AC Power"
#define kIOPSBatteryPowerValue "Battery Power"
#define kIOPSOffLineValue "Off Line"
#define kIOPSTimeToEmptyKey "Time to Empty"
#define kIOPSTimeToFullChargeKey "Time to Full Charge"
#define kIOPSBatteryHealthKey "BatteryHealth"
#define kIOPSGoodValue "Good"
#define kIOPSFairValue "Fair"
#define kIOPSPoorValue "Poor"
#define kIOPSIsPresentKey "Is Present"
#define kIOPSNameKey "Name"
#define kIOPSTransportTypeKey "Transport Type"
#define kIOPSInternalType "Internal"
#endif
