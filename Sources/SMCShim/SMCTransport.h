/*
 * The driver transport under the bridge, shaped like the three IOKit calls the bridge makes:
 * find the SMC service, open a user-client connection to it, make one structure-method call,
 * close. The transport chosen when the service is looked up serves the connection for its
 * whole life (see Transport/Transport.hpp for the choice).
 */
#ifndef ORRELIN_SMCSHIM_SMCTRANSPORT_H
#define ORRELIN_SMCSHIM_SMCTRANSPORT_H

#include <stddef.h>
#include <stdint.h>

#include "SMCShim/SMCShim.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t smc_service_t;

/* The transport's "connection not open" status (the platform's kIOReturnNotOpen). */
#define SMC_STATUS_NOT_OPEN ((kern_return_t)0xE00002CD)

/* Looks up the SMC service; 0 when there is none. A found service must be released. */
smc_service_t smc_transport_service(void);

/* Opens a connection to a service and writes it to *connection. */
kern_return_t smc_transport_open(smc_service_t service, io_connect_t* connection);

/* Releases a service reference; open connections keep what they need. */
void smc_transport_release(smc_service_t service);

/* One structure-method call: input_size bytes in, up to *output_size bytes out. */
kern_return_t smc_transport_call(io_connect_t connection, uint32_t selector, const void* input,
                                 size_t input_size, void* output, size_t* output_size);

/* Closes a connection; unknown handles (0 included) are ignored with SMC_STATUS_NOT_OPEN. */
kern_return_t smc_transport_close(io_connect_t connection);

#ifdef __cplusplus
}
#endif

#endif
