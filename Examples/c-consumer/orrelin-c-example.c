/* The smallest monitor in C, built against the installed liborrelin-dev:
 *   cc orrelin-c-example.c $(pkg-config --cflags --libs orrelin) -o orrelin-c-example
 * or with CMake, find_package(Orrelin) and Orrelin::orrelin (CMakeLists.txt beside this file).
 * One snapshot's memory and volumes, and the library's version. Fails when the memory, which
 * every machine has, cannot be read. */
#include <stdio.h>

#include <orrelin.h>

int main(void) {
    orrelin_sampler* sampler = NULL;
    orrelin_snapshot* snapshot = NULL;
    const orrelin_memory_usage* memory = NULL;
    size_t volumes = 0;
    char used[32], total[32];
    orrelin_error error = orrelin_sampler_create(60, ORRELIN_SENSOR_SOURCE_DIRECT, NULL, &sampler);
    if (error == ORRELIN_OK) {
        error = orrelin_sampler_sample(sampler, &snapshot);
    }
    if (error != ORRELIN_OK) {
        fprintf(stderr, "orrelin-c-example: %s\n", orrelin_error_name(error));
        orrelin_sampler_destroy(sampler);
        return 1;
    }
    orrelin_snapshot_memory(snapshot, &memory);
    orrelin_snapshot_volume_count(snapshot, &volumes);
    printf("liborrelin %s\n", orrelin_version_string());
    if (memory != NULL &&
        orrelin_format_bytes(memory->used, true, used, sizeof used, NULL) == ORRELIN_OK &&
        orrelin_format_bytes(memory->total, true, total, sizeof total, NULL) == ORRELIN_OK) {
        printf("Memory  %s of %s\n", used, total);
    }
    printf("Volumes %zu\n", volumes);
    orrelin_snapshot_free(snapshot);
    orrelin_sampler_destroy(sampler);
    return memory != NULL ? 0 : 1;
}
