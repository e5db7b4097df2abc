/*
 * The SMC bridge functions. Every request starts from two zeroed blocks on the stack, so no
 * stale field of an earlier request can reach the driver, and nothing is allocated.
 */
#include "SMCShim/SMCShim.h"

#include <string.h>

#include "SMCShim/SMCParamBlock.h"
#include "SMCShim/SMCTransport.h"

/* "#KEY": the key whose value is the number of keys. */
#define SMC_KEY_COUNT_KEY 0x234B4559u

/* Folds two layers of failure into one status. The transport's status is tested first because a
   failed call may leave the reply as the caller zeroed it, and its result byte of 0 would then
   pass for success. */
static kern_return_t smc_call(io_connect_t connection, const smc_param_block* request,
                              smc_param_block* reply) {
    size_t reply_size = sizeof *reply; /* the size reported back is deliberately not checked */
    kern_return_t status = smc_transport_call(connection, SMC_STRUCT_METHOD, request,
                                              sizeof *request, reply, &reply_size);
    if (status != 0) {
        return status;
    }
    if (reply->result_byte != 0) {
        /* A result byte of 0x84, for example, comes back as 0x1084. */
        return (kern_return_t)(SMC_STATUS_RESULT_BASE | reply->result_byte);
    }
    return 0;
}

kern_return_t smc_open(io_connect_t* connection) {
    smc_service_t service = smc_transport_service();
    if (service == 0) {
        return SMC_STATUS_NOT_FOUND;
    }
    kern_return_t status = smc_transport_open(service, connection);
    /* Released before the status is looked at, so a failed open does not leak the service
       reference either. */
    smc_transport_release(service);
    return status;
}

kern_return_t smc_close(io_connect_t connection) {
    return smc_transport_close(connection);
}

kern_return_t smc_key_info(io_connect_t connection, uint32_t key, uint32_t* type, uint32_t* size) {
    smc_param_block request;
    smc_param_block reply;
    memset(&request, 0, sizeof request);
    memset(&reply, 0, sizeof reply);
    request.key_code = key;
    request.command_byte = SMC_COMMAND_KEY_INFO;

    kern_return_t status = smc_call(connection, &request, &reply);
    if (status != 0) {
        return status;
    }
    *type = reply.data_type;
    *size = reply.data_size;
    return 0;
}

kern_return_t smc_read(io_connect_t connection, uint32_t key, uint32_t size, uint8_t buffer[32]) {
    /* The reply block has room for 32 data bytes, so a larger size could never be answered in
       full. */
    if (size > 32) {
        return SMC_STATUS_BAD_ARGUMENT;
    }
    smc_param_block request;
    smc_param_block reply;
    memset(&request, 0, sizeof request);
    memset(&reply, 0, sizeof reply);
    request.key_code = key;
    request.data_size = size;
    request.command_byte = SMC_COMMAND_READ_KEY;

    kern_return_t status = smc_call(connection, &request, &reply);
    if (status != 0) {
        return status;
    }
    /* The array bound in the parameter is not enforced by C: the caller must supply 32 writable
       bytes even when it asks for fewer. */
    memcpy(buffer, reply.data_bytes, sizeof reply.data_bytes);
    return 0;
}

/* Takes two requests, since the read needs the size that key info reports; a reported size above
   32 fails in smc_read. The bytes are combined by shifts, so the result does not depend on the
   machine's byte order: 00 00 01 02 gives 258. */
kern_return_t smc_key_count(io_connect_t connection, uint32_t* count) {
    uint32_t type = 0;
    uint32_t size = 0;
    kern_return_t status = smc_key_info(connection, SMC_KEY_COUNT_KEY, &type, &size);
    if (status != 0) {
        return status;
    }
    /* Needs no initial value, because a successful smc_read fills all 32 bytes. */
    uint8_t data[32];
    status = smc_read(connection, SMC_KEY_COUNT_KEY, size, data);
    if (status != 0) {
        return status;
    }
    *count = ((uint32_t)data[0] << 24) | ((uint32_t)data[1] << 16) | ((uint32_t)data[2] << 8) |
             (uint32_t)data[3];
    return 0;
}

kern_return_t smc_key_at_index(io_connect_t connection, uint32_t index, uint32_t* key) {
    smc_param_block request;
    smc_param_block reply;
    memset(&request, 0, sizeof request);
    memset(&reply, 0, sizeof reply);
    request.command_byte = SMC_COMMAND_KEY_AT_INDEX;
    /* The index travels in the argument word and key_code stays 0; the reply's key_code carries
       the answer. The index is not range-checked here. */
    request.data32 = index;

    kern_return_t status = smc_call(connection, &request, &reply);
    if (status != 0) {
        return status;
    }
    *key = reply.key_code;
    return 0;
}
