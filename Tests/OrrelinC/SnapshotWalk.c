/* A C program as an application in C would be: it takes many snapshots, reads every figure of
 * each, and frees everything, so that AddressSanitizer and LeakSanitizer see every record and
 * text the library hands out. Each record is checked against what the header promises of it;
 * the first broken promise ends the program with status 1 and a line that names it.
 *
 *   SnapshotWalk [COUNT]   COUNT snapshots (default 1000) from one sampler of this machine
 *                          (ORRELIN_SYSTEM_ROOT and ORRELIN_SMC_IMAGE make it a fixture)
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <orrelin.h>

/* Drives the library's C interface from start to end: one sampler takes snapshot after snapshot,
   and each is read through its accessors, checked and freed before the next is taken. Two kinds of
   trouble are kept apart. A library call that returns an error ends the program at once through
   call(), while a broken expectation is counted here and the walk goes on, so that one run can
   show several. What is read flows into one totals record, which feeds a last check on processors
   and the closing summary. The exit status is 1 if this count is not 0. */
static int failures;

/* Lets the caller go on after a broken promise. The count rises only when the condition fails,
   since && stops before it otherwise; the first ten failures are printed, later ones only count
   towards the exit status. */
static void expect(int condition, const char* what, size_t snapshot) {
    if (!condition && failures++ < 10) {
        fprintf(stderr, "SnapshotWalk: snapshot %zu: %s\n", snapshot, what);
    }
}

/* Stops the whole program on an error, so callers read their out parameters only after ORRELIN_OK.
   Absence is not an error: it comes back as ORRELIN_OK with a NULL record or a cleared flag, which
   the walkers test for themselves. */
static void call(orrelin_error error, const char* what) {
    if (error != ORRELIN_OK) {
        fprintf(stderr, "SnapshotWalk: %s: %s\n", what, orrelin_error_name(error));
        exit(1);
    }
}

/* A text must be there and end; its length is added up so that every byte is read. */
static size_t text_length(const char* text) {
    /* NULL counts as length 0, so optional texts such as a user name can be passed straight in;
       where a text is required, expect() checks that separately. */
    return text == NULL ? 0 : strlen(text);
}

/* Both ends are allowed, so 0 and 1 pass. A NaN fails, since a >= or <= comparison with it is
   false. */
static int fraction(double value) {
    return value >= 0 && value <= 1;
}

/* Sums over a whole run, not over one snapshot: two volumes seen in 1000 snapshots count as 2000.
   The figures field exists only to be added to, which makes the walk read numeric fields; it is
   neither checked nor printed. */
typedef struct totals {
    size_t texts, volumes, interfaces, disks, temperatures, fans, processors, processes;
    double figures;
} totals;

/* Every field of one listed process; `previous` is the one before it in its list, for the
 * ranking the header promises (NULL for the first). */
static void walk_process(const orrelin_process_usage* process,
                         const orrelin_process_usage* previous, int by_cpu, size_t n,
                         totals* sum) {
    /* The size the library wrote into the record must match this program's own sizeof, which
       catches a library and a header that disagree about the layout. */
    expect(process->size == sizeof *process, "process record size", n);
    expect(process->pid >= 0 && process->name != NULL, "a process's id and name", n);
    expect(process->has_parent_pid || process->parent_pid == 0, "an absent parent is 0", n);
    expect(process->has_uid || process->user == NULL, "no user name without a uid", n);
    expect(process->state >= ORRELIN_PROCESS_RUNNING && process->state <= ORRELIN_PROCESS_UNKNOWN,
           "a known process state", n);
    expect(process->state_letter != NULL && strlen(process->state_letter) == 1,
           "a one-letter state", n);
    /* Reads as an implication: with by_cpu 0 it holds for any process, with by_cpu 1 the share
       must be there. The memory list may thus hold processes without a share. */
    expect(!by_cpu || process->has_cpu, "every process ranked by CPU has a share", n);
    /* There is no upper bound of 1, unlike the shares of the whole machine: 2.5 is a process that
       keeps two and a half processors busy. */
    expect(!process->has_cpu || (process->cpu >= 0 && isfinite(process->cpu)),
           "a CPU share is a finite count of processors", n);
    expect(process->has_start_time || process->start_time_microseconds == 0,
           "an absent start is 0", n);
    if (previous != NULL) {
        /* Equal neighbours pass, so ties may stand in either order. Comparing neighbours is enough
           to prove the whole list sorted: 5, 3, 3, 1 passes and 5, 3, 4 fails at the 4. */
        expect(by_cpu ? previous->cpu >= process->cpu
                      : previous->resident_bytes >= process->resident_bytes,
               "a process list ranked highest first", n);
    }
    sum->texts += text_length(process->name) + text_length(process->user) +
                  text_length(process->state_letter);
    sum->figures += process->parent_pid + process->uid + process->cpu +
                    (double)process->resident_bytes + process->threads +
                    (double)process->start_time_microseconds;
}

/* Checks the counts, then hands each entry of the two ranked lists to walk_process together with
   its predecessor. Either part may be absent: the counts as NULL, the lists as present false with
   both lengths 0. */
static void walk_processes(const orrelin_snapshot* snapshot, size_t n, totals* sum) {
    const orrelin_process_counts* counts;
    bool present;
    size_t by_cpu, by_memory, i;

    call(orrelin_snapshot_process_counts(snapshot, &counts), "process counts");
    if (counts != NULL) {
        expect(counts->size == sizeof *counts, "process counts record size", n);
        /* Compared only when both figures are known; 300 processes with 299 threads would fail. */
        expect(!counts->has_processes || !counts->has_threads ||
                   counts->processes <= counts->threads,
               "no more processes than threads", n);
        sum->figures += (double)(counts->processes + counts->threads + counts->running +
                                 counts->blocked);
    }
    call(orrelin_snapshot_process_lists(snapshot, &present, &by_cpu, &by_memory), "process lists");
    expect(present || (by_cpu == 0 && by_memory == 0), "absent process lists are empty", n);
    for (i = 0; i < by_cpu; ++i) {
        const orrelin_process_usage *process, *previous = NULL;
        call(orrelin_snapshot_process_by_cpu(snapshot, i, &process), "process by CPU");
        /* The predecessor is fetched again by its index instead of being remembered, so entries
           are also asked for out of order. At index 0 there is none, and i - 1 would wrap around
           in size_t. */
        if (i > 0) {
            call(orrelin_snapshot_process_by_cpu(snapshot, i - 1, &previous), "process by CPU");
        }
        walk_process(process, previous, 1, n, sum);
    }
    for (i = 0; i < by_memory; ++i) {
        const orrelin_process_usage *process, *previous = NULL;
        call(orrelin_snapshot_process_by_memory(snapshot, i, &process), "process by memory");
        if (i > 0) {
            call(orrelin_snapshot_process_by_memory(snapshot, i - 1, &previous),
                 "process by memory");
        }
        walk_process(process, previous, 0, n, sum);
    }
    /* A process that stands in both lists counts twice. */
    sum->processes += by_cpu + by_memory;
}

/* Takes one reading after another in the same pattern: fetch, test for absence, check, add to the
   totals. A NULL record is accepted for processor, network, disk, pressure, load and battery
   figures, but not for memory and sensor availability. count and present are reused by several
   calls, so a total has to be taken before the next call overwrites them. */
static void walk(const orrelin_snapshot* snapshot, size_t n, totals* sum) {
    const orrelin_cpu_usage* cpu;
    const orrelin_memory_usage* memory;
    const orrelin_network_throughput* network;
    const orrelin_disk_throughput* disks;
    const orrelin_load_average* load;
    const orrelin_pressure* pressure;
    const orrelin_battery_status* battery;
    const orrelin_sensor_availability* sensors;
    size_t count, i;
    bool present;
    double uptime;
    int64_t timestamp;

    call(orrelin_snapshot_cpu(snapshot, &cpu), "cpu");
    /* Accepted as absent in any snapshot here; main() checks over the whole run that only one
       snapshot's worth of shares is missing. */
    if (cpu != NULL) {
        expect(cpu->size == sizeof *cpu, "cpu record size", n);
        expect(fraction(cpu->user) && fraction(cpu->system) && fraction(cpu->idle) &&
                   fraction(cpu->busy),
               "cpu shares within 0...1", n);
        expect(cpu->processor_count > 0 && cpu->processor_busy != NULL, "per-processor shares", n);
        for (i = 0; i < cpu->processor_count; ++i) {
            expect(fraction(cpu->processor_busy[i]), "a processor's share within 0...1", n);
            sum->figures += cpu->processor_busy[i];
        }
        sum->processors += cpu->processor_count;
    }
    call(orrelin_snapshot_memory(snapshot, &memory), "memory");
    expect(memory != NULL, "memory, which every machine has", n);
    if (memory != NULL) {
        expect(memory->used <= memory->total && memory->swap_used <= memory->swap_total,
               "memory used within total", n);
        expect(fraction(memory->used_fraction), "memory fraction", n);
        sum->figures += (double)(memory->app + memory->wired + memory->compressed + memory->cached);
    }

    call(orrelin_snapshot_volume_count(snapshot, &count), "volume count");
    for (i = 0; i < count; ++i) {
        const orrelin_volume_usage* volume;
        call(orrelin_snapshot_volume(snapshot, i, &volume), "volume");
        expect(volume->size == sizeof *volume, "volume record size", n);
        expect(volume->name != NULL && volume->path != NULL, "volume texts", n);
        /* The parts must add up exactly: with a total of 500 and 320 used, 180 have to be
           available. */
        expect(volume->used + volume->available == volume->total, "volume used + available", n);
        sum->texts += text_length(volume->name) + text_length(volume->path);
        sum->figures += volume->used_fraction + (volume->browsable ? 1 : 0);
    }
    /* Valid indexes end at count - 1, so count is the nearest one that must be refused; without
       any volume that is index 0. The compound literal is a throwaway place for the out parameter. */
    expect(orrelin_snapshot_volume(snapshot, count, &(const orrelin_volume_usage*){NULL}) ==
               ORRELIN_ERROR_OUT_OF_RANGE,
           "the volume past the end is out of range", n);
    sum->volumes += count;

    call(orrelin_snapshot_network(snapshot, &network), "network");
    if (network != NULL) {
        /* The length comes from the network record, not from a count call, so without that record
           no interface is asked for. */
        for (i = 0; i < network->interface_count; ++i) {
            const orrelin_interface_throughput* interface;
            call(orrelin_snapshot_interface(snapshot, i, &interface), "interface");
            expect(interface->name != NULL, "interface name", n);
            expect(interface->counter_bits == 32 || interface->counter_bits == 64,
                   "interface counter width", n);
            sum->texts += text_length(interface->name);
            /* A rate is added only when its flag says there is one; the running totals carry no
               flag and are added in either case. */
            sum->figures +=
                (interface->has_bytes_in_per_second ? interface->bytes_in_per_second : 0) +
                (interface->has_bytes_out_per_second ? interface->bytes_out_per_second : 0) +
                (double)(interface->bytes_in_total + interface->bytes_out_total);
        }
        sum->interfaces += network->interface_count;
        sum->figures += network->bytes_in_per_second + network->bytes_out_per_second;
    }
    call(orrelin_snapshot_disks(snapshot, &disks), "disks");
    if (disks != NULL) {
        for (i = 0; i < disks->disk_count; ++i) {
            const orrelin_disk_activity* disk;
            call(orrelin_snapshot_disk(snapshot, i, &disk), "disk");
            expect(disk->name != NULL, "disk name", n);
            sum->texts += text_length(disk->name);
            sum->figures +=
                (disk->has_bytes_read_per_second ? disk->bytes_read_per_second : 0) +
                (disk->has_bytes_written_per_second ? disk->bytes_written_per_second : 0) +
                (double)(disk->bytes_read_total + disk->bytes_written_total);
        }
        sum->disks += disks->disk_count;
    }
    call(orrelin_snapshot_pressure(snapshot, &pressure), "pressure");
    if (pressure != NULL) {
        expect(pressure->size == sizeof(orrelin_pressure), "pressure record size", n);
        sum->figures += pressure->memory_some.ten_seconds + pressure->memory_available_percent;
    }
    call(orrelin_snapshot_load(snapshot, &load), "load");
    if (load != NULL) {
        expect(load->one_minute >= 0 && load->five_minutes >= 0 && load->fifteen_minutes >= 0,
               "load averages", n);
        sum->figures += load->one_minute + load->five_minutes + load->fifteen_minutes;
    }
    call(orrelin_snapshot_battery(snapshot, &battery), "battery");
    if (battery != NULL) {
        expect(battery->percentage >= 0 && battery->percentage <= 100, "battery charge", n);
        expect(battery->has_minutes_remaining || battery->minutes_remaining == 0,
               "an absent estimate is no figure", n);
        sum->texts += text_length(battery->health);
        sum->figures += (double)(battery->percentage + battery->minutes_remaining) +
                        battery->is_charging + battery->is_plugged_in + battery->is_charged;
    }

    call(orrelin_snapshot_temperature_count(snapshot, &present, &count), "temperature count");
    expect(present || count == 0, "absent temperatures have no readings", n);
    for (i = 0; i < count; ++i) {
        const orrelin_temperature_reading* reading;
        call(orrelin_snapshot_temperature(snapshot, i, &reading), "temperature");
        expect(reading->key != NULL && reading->group_name != NULL, "temperature texts", n);
        /* The same pointer or the same characters will do, so a shared constant and a copy both
           pass. */
        expect(reading->group_name == orrelin_sensor_group_name(reading->group) ||
                   strcmp(reading->group_name, orrelin_sensor_group_name(reading->group)) == 0,
               "a reading's group text is its group's", n);
        expect(reading->celsius > 1.0 && reading->celsius < 125.0, "a plausible temperature", n);
        sum->texts += text_length(reading->key) + text_length(reading->group_name);
        sum->figures += reading->celsius;
    }
    sum->temperatures += count;
    call(orrelin_snapshot_fan_count(snapshot, &present, &count), "fan count");
    for (i = 0; i < count; ++i) {
        const orrelin_fan_reading* fan;
        call(orrelin_snapshot_fan(snapshot, i, &fan), "fan");
        expect(fan->index >= 0 && fan->rpm >= 0, "a fan's index and speed", n);
        /* Judged only when both limits are known; a fan with one limit or none passes. */
        expect(
            !fan->has_minimum_rpm || !fan->has_maximum_rpm || fan->minimum_rpm <= fan->maximum_rpm,
            "a fan's rated range", n);
        sum->figures += fan->rpm + fan->minimum_rpm + fan->maximum_rpm;
    }
    sum->fans += count;

    call(orrelin_snapshot_sensors(snapshot, &sensors), "sensors");
    expect(sensors != NULL, "sensor availability, which every snapshot has", n);
    /* Comparing two truth values with == demands both directions: a fresh helper feed without a
       version fails, and so does a version given with any other kind. */
    expect((sensors->kind == ORRELIN_SENSORS_HELPER) == (sensors->helper_version != NULL),
           "a helper version exactly for a fresh feed", n);
    expect((sensors->kind == ORRELIN_SENSORS_HELPER_STALE) == sensors->has_last_seen,
           "a last-seen time exactly for a stale feed", n);
    sum->texts += text_length(sensors->helper_version);
    call(orrelin_snapshot_uptime(snapshot, &uptime), "uptime");
    call(orrelin_snapshot_timestamp(snapshot, &timestamp), "timestamp");
    expect(uptime > 0 && isfinite(uptime), "uptime", n);
    /* 2020-01-01 00:00 UTC: a real sample is later. */
    expect(timestamp > INT64_C(1577836800000000), "timestamp", n);
    walk_processes(snapshot, n, sum);
}

int main(int argc, char** argv) {
    /* A COUNT without leading digits becomes 0; then nothing is sampled and the summary shows zero
       snapshots. */
    const size_t snapshots = argc > 1 ? (size_t)strtoul(argv[1], NULL, 10) : 1000;
    orrelin_sampler* sampler = NULL;
    const orrelin_system_info* machine = NULL;
    totals sum;
    size_t n;
    memset(&sum, 0, sizeof sum);

    /* The major version is what stands above the last four digits: 20314 / 10000 gives 2. This
       comes before any record is read, since another major version may lay records out
       differently. */
    if (orrelin_version_number() / 10000 != ORRELIN_VERSION_MAJOR) {
        fprintf(stderr, "SnapshotWalk: library %s is not of this header's major version %d\n",
                orrelin_version_string(), ORRELIN_VERSION_MAJOR);
        return 1;
    }
    call(orrelin_system_info_current(&machine), "system info");
    sum.texts += text_length(machine->chip) + text_length(machine->model_identifier) +
                 text_length(machine->os_version);
    call(orrelin_sampler_create(60, ORRELIN_SENSOR_SOURCE_DIRECT, NULL, &sampler), "sampler");
    call(orrelin_sampler_set_processes(sampler, 5, 0), "processes");
    for (n = 0; n < snapshots; ++n) {
        orrelin_snapshot* snapshot = NULL;
        call(orrelin_sampler_sample(sampler, &snapshot), "sample");
        walk(snapshot, n, &sum);
        /* Only one snapshot is alive at a time, and the sampler is destroyed after the last of
           them is freed. */
        orrelin_snapshot_free(snapshot);
    }
    orrelin_sampler_destroy(sampler);
    /* With 1000 snapshots on 8 cores the sum must be 999 * 8 = 7992, as the first snapshot has no
       shares. The guard keeps snapshots - 1 from wrapping around for 0. A failure is reported
       under a number one past the last snapshot's. */
    if (snapshots > 1) {
        expect(sum.processors == (snapshots - 1) * (size_t)machine->core_count,
               "a busy share per processor in every snapshot after the first", snapshots);
    }
    printf(
        "%zu snapshots of %s: %zu volumes, %zu interfaces, %zu disks, %zu temperatures, "
        "%zu fans, %zu listed processes, %zu text bytes read\n",
        snapshots, machine->model_identifier ? machine->model_identifier : "this machine",
        sum.volumes, sum.interfaces, sum.disks, sum.temperatures, sum.fans, sum.processes, sum.texts);
    return failures == 0 ? 0 : 1;
}
