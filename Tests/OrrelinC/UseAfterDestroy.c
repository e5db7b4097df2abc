/* Uses a sampler after orrelin_sampler_destroy, which the header calls undefined. Built with
 * AddressSanitizer, the run must end in its heap-use-after-free report; the test expects that
 * report, so a library that kept a destroyed sampler alive (or a build without the check) fails. */
#include <stdio.h>

#include <orrelin.h>

int main(void) {
    orrelin_sampler* sampler = NULL;
    orrelin_snapshot* snapshot = NULL;
    if (orrelin_sampler_create(60, ORRELIN_SENSOR_SOURCE_DIRECT, NULL, &sampler) != ORRELIN_OK) {
        return 2;
    }
    orrelin_sampler_destroy(sampler);
    printf("%s\n", orrelin_error_name(orrelin_sampler_sample(sampler, &snapshot)));
    orrelin_snapshot_free(snapshot);
    return 0;
}
