/*
 * The SMC bridge: the only code that talks to the System Management Controller's driver.
 *
 * Each request builds a fresh, zeroed 80-byte parameter block, sends it to the driver as one
 * structure-method call and reads the reply block. Every function except smc_close returns a
 * status: 0 on success, the driver transport's status when the call itself failed,
 * SMC_STATUS_NOT_FOUND when there is no SMC service, SMC_STATUS_BAD_ARGUMENT for a read of more
 * than 32 bytes (the driver is not called), and SMC_STATUS_RESULT_BASE | r when the driver
 * answered with the non-zero result byte r. Outputs are written only on success.
 *
 * The functions keep no state and may run on any thread; one connection is used by one caller
 * at a time.
 */
#ifndef ORRELIN_SMCSHIM_SMCSHIM_H
#define ORRELIN_SMCSHIM_SMCSHIM_H

#include <stdint.h>

#ifdef __APPLE__
/* The driver's own status and connection types, from the headers that declare them. */
#include <IOKit/IOTypes.h>
#include <mach/kern_return.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifndef __APPLE__
/* The driver's own status and connection types, with the widths that IOKit gives them. */
typedef int32_t kern_return_t;
typedef uint32_t io_connect_t;
#endif

/* No SMC service is registered (the platform's kIOReturnNotFound). */
#define SMC_STATUS_NOT_FOUND ((kern_return_t)0xE00002F0)
/* A read asked for more than 32 bytes (the platform's kIOReturnBadArgument). */
#define SMC_STATUS_BAD_ARGUMENT ((kern_return_t)0xE00002C2)
/* Added to the driver's non-zero result byte: 0x1001 to 0x10FF. */
#define SMC_STATUS_RESULT_BASE 0x1000

/* Opens a connection to the SMC. On success *connection holds it; when no SMC service exists
 * the handle is left as it was. */
kern_return_t smc_open(io_connect_t* connection);

/* Closes a connection; also safe on whatever a failed smc_open left in the handle. */
kern_return_t smc_close(io_connect_t connection);

/* The data type code and data size of a key. Note the order: type first, then size. */
kern_return_t smc_key_info(io_connect_t connection, uint32_t key, uint32_t* type, uint32_t* size);

/* Reads a key's value. Sizes 0 to 32 are accepted; on success all 32 data bytes of the reply
 * are copied into buffer, whatever the size asked for. */
kern_return_t smc_read(io_connect_t connection, uint32_t key, uint32_t size, uint8_t buffer[32]);

/* The number of keys the SMC holds, from the big-endian value of the key "#KEY". */
kern_return_t smc_key_count(io_connect_t connection, uint32_t* count);

/* The code of the key at an index (from 0), first character in the most significant byte. */
kern_return_t smc_key_at_index(io_connect_t connection, uint32_t index, uint32_t* key);

/* The longest chip or label text smc_sensor_name writes, its closing NUL included. */
#define SMC_SENSOR_NAME_SIZE 128

/* What the driver calls the sensor behind a key: its chip ("coretemp", or a device path for a
 * chip without a name) and its label ("Package id 0"), each NUL-terminated and empty when the
 * driver gives none. Not an SMC request: the SMC knows only its keys, while a driver transport
 * that stands in for it (hwmon) knows whose sensor each key is. SMC_STATUS_NOT_FOUND when the
 * transport names no sensor for the key (the SMC itself, a key image), SMC_STATUS_NOT_OPEN for
 * an unknown connection; the buffers are written only on success. */
kern_return_t smc_sensor_name(io_connect_t connection, uint32_t key,
                              char chip[SMC_SENSOR_NAME_SIZE], char label[SMC_SENSOR_NAME_SIZE]);

#ifdef __cplusplus
}
#endif

#endif
