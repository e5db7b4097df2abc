/*
 * The 80-byte parameter block that the SMC driver exchanges, shared by the bridge and the
 * driver transports. Requests and replies have the same layout; multi-byte fields are in the
 * machine's byte order.
 * Facts: docs/platform/macos.md#smc-user-client.
 */
#ifndef ORRELIN_SMCSHIM_SMCPARAMBLOCK_H
#define ORRELIN_SMCSHIM_SMCPARAMBLOCK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#define SMC_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define SMC_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

enum {
    SMC_COMMAND_READ_KEY = 5,
    SMC_COMMAND_KEY_AT_INDEX = 8,
    SMC_COMMAND_KEY_INFO = 9,
};

/* The structure method of the SMC user client that takes and returns one block. */
enum { SMC_STRUCT_METHOD = 2 };

typedef struct smc_param_block {
    uint32_t key_code;       /* four-character code, first character most significant */
    uint8_t driver_info[24]; /* the driver's version and power-limit fields; never used */
    uint32_t data_size;      /* bytes wanted (read) or the key's size (key info reply) */
    uint32_t data_type;      /* four-character type code (key info reply) */
    uint8_t data_attributes;
    uint8_t padding0[3];
    uint8_t result_byte; /* the driver's result, 0 on success */
    uint8_t status_byte;
    uint8_t command_byte; /* SMC_COMMAND_* */
    uint8_t padding1;
    uint32_t data32;        /* argument word: the index for key at index */
    uint8_t data_bytes[32]; /* the key's value (read reply) */
} smc_param_block;

SMC_STATIC_ASSERT(sizeof(smc_param_block) == 80, "the driver exchanges 80-byte blocks");
SMC_STATIC_ASSERT(offsetof(smc_param_block, key_code) == 0, "key_code at 0");
SMC_STATIC_ASSERT(offsetof(smc_param_block, driver_info) == 4, "driver_info at 4");
SMC_STATIC_ASSERT(offsetof(smc_param_block, data_size) == 28, "data_size at 28");
SMC_STATIC_ASSERT(offsetof(smc_param_block, data_type) == 32, "data_type at 32");
SMC_STATIC_ASSERT(offsetof(smc_param_block, data_attributes) == 36, "data_attributes at 36");
SMC_STATIC_ASSERT(offsetof(smc_param_block, result_byte) == 40, "result_byte at 40");
SMC_STATIC_ASSERT(offsetof(smc_param_block, status_byte) == 41, "status_byte at 41");
SMC_STATIC_ASSERT(offsetof(smc_param_block, command_byte) == 42, "command_byte at 42");
SMC_STATIC_ASSERT(offsetof(smc_param_block, data32) == 44, "data32 at 44");
SMC_STATIC_ASSERT(offsetof(smc_param_block, data_bytes) == 48, "data_bytes at 48");

#ifdef __cplusplus
}
#endif

#endif
