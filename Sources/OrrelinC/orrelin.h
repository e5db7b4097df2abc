/* The Orrelin library for any language that can call C: a system sampler that hands out one
 * snapshot of the machine per call (CPU, memory and swap, volumes, network and disks with
 * totals, load averages, battery, temperatures, fans, where the sensor data came from), the
 * machine's description, the display texts, threshold rules and the sensor helper's feed.
 * C11, and usable from C++ as it is; nothing of C++ crosses this header and no call throws or
 * aborts: every call that can fail returns an orrelin_error.
 *
 * Why records are structs whose first member is their size, handed out by pointer:
 * a record is read in place, without one call per field, and it may grow from one minor release
 * to the next. Members are only ever added at the end, never removed, reordered or retyped
 * while the major version (the 0 of liborrelin.so.0) stays. A program built against an older
 * header reads the front of a newer record, which is laid out as it knows it; a program built
 * against a newer header checks ORRELIN_HAS_MEMBER before it reads a member that an older
 * library may lack. Records are never copied into the caller's memory and never allocated by
 * the caller, so a record that grows never overruns a caller's buffer. The elements of a list
 * are reached by index through a function, never by stepping a pointer, since an element's
 * size may change.
 *
 * Ownership: a snapshot, a feed and a sampler are handles made by one call and released by one
 * call (orrelin_snapshot_free, orrelin_feed_free, orrelin_sampler_destroy); every record and
 * every text reached from a handle belongs to it and stays valid, unchanged, until the handle
 * is released. Texts are NUL-terminated UTF-8, except a volume's name and path, which are the
 * file system's own bytes as the library reads them (a path repaired into UTF-8 would name no
 * file); a caller that shows them repairs them, as Swift's String(cString:) does. Texts the caller
 * wants written (the formatting functions, the feed's path, a rule's JSON) go into the caller's
 * buffer; nothing else is allocated for the caller.
 *
 * Threads: the library starts no thread. A handle may be used from any thread; which calls may
 * overlap is said at each function. Using a handle after it was released is undefined (in a
 * build with AddressSanitizer it is reported as a use after free), as is passing a pointer
 * that no call of this library returned.
 */
#ifndef ORRELIN_H
#define ORRELIN_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__) || defined(__clang__)
#define ORRELIN_API __attribute__((visibility("default")))
#else
#define ORRELIN_API
#endif

/* ---- Version ------------------------------------------------------------------------------ */

/* The version of this header; orrelin_version_number() gives the library's, which may be newer
 * within the same major version. */
#define ORRELIN_VERSION_MAJOR 0
#define ORRELIN_VERSION_MINOR 1
#define ORRELIN_VERSION_PATCH 0
#define ORRELIN_VERSION_STRING "0.1.0"
/* major * 10000 + minor * 100 + patch */
#define ORRELIN_VERSION_NUMBER \
    (ORRELIN_VERSION_MAJOR * 10000 + ORRELIN_VERSION_MINOR * 100 + ORRELIN_VERSION_PATCH)

/* The running library's version as "MAJOR.MINOR.PATCH"; a static text. Any thread. */
ORRELIN_API const char* orrelin_version_string(void);
/* The running library's version as ORRELIN_VERSION_NUMBER counts it. Any thread. */
ORRELIN_API uint32_t orrelin_version_number(void);

/* True when the record `record` points to has the member `member` of its type `type`: the
 * record's size covers it. For programs built against a newer header than the library. */
#define ORRELIN_HAS_MEMBER(record, type, member) \
    ((record)->size >= offsetof(type, member) + sizeof(((const type*)0)->member))

/* ---- Errors ------------------------------------------------------------------------------- */

/* What a call returns. A call that fails changes nothing: no output is written, no handle is
 * made, released or changed; BUFFER_TOO_SMALL alone writes the size the text needs. */
typedef enum orrelin_error {
    ORRELIN_OK = 0,
    ORRELIN_ERROR_NULL_ARGUMENT = 1,         /* a handle or pointer that must be given was NULL */
    ORRELIN_ERROR_INVALID_INTERVAL = 2,      /* a duration that is negative, NaN or infinite */
    ORRELIN_ERROR_INVALID_SENSOR_SOURCE = 3, /* not one of orrelin_sensor_source_kind */
    ORRELIN_ERROR_INVALID_ARGUMENT = 4,      /* another value outside the range its call states */
    ORRELIN_ERROR_BUFFER_TOO_SMALL = 5, /* the text did not fit; the needed size was returned */
    ORRELIN_ERROR_INVALID_UTF8 = 6,     /* a text given to the library is not UTF-8 */
    ORRELIN_ERROR_INVALID_JSON = 7,     /* a text that is not one JSON document */
    ORRELIN_ERROR_INVALID_RULE = 8,     /* JSON that is not a threshold rule */
    ORRELIN_ERROR_OUT_OF_RANGE = 9,     /* an index at or past the end of its list */
    ORRELIN_ERROR_NOT_FOUND = 10,       /* no such thing: no feed file, no container */
    ORRELIN_ERROR_OUT_OF_MEMORY = 11,   /* the library could not allocate */
    ORRELIN_ERROR_INTERNAL = 12         /* a fault of the library's own; please report it */
} orrelin_error;

/* The constant's name as a static text ("ORRELIN_ERROR_BUFFER_TOO_SMALL"), or
 * "ORRELIN_ERROR_UNKNOWN" for a value that is none of them. Any thread. */
ORRELIN_API const char* orrelin_error_name(orrelin_error error);

/* ---- Sensor groups, sources and availability ---------------------------------------------- */

/* The temperature groups, in display order. */
typedef enum orrelin_sensor_group {
    ORRELIN_SENSOR_GROUP_CPU = 0,
    ORRELIN_SENSOR_GROUP_GPU = 1,
    ORRELIN_SENSOR_GROUP_MEMORY = 2,
    ORRELIN_SENSOR_GROUP_STORAGE = 3,
    ORRELIN_SENSOR_GROUP_BATTERY = 4,
    ORRELIN_SENSOR_GROUP_WIRELESS = 5,
    ORRELIN_SENSOR_GROUP_ENCLOSURE = 6,
    ORRELIN_SENSOR_GROUP_AIRFLOW = 7
} orrelin_sensor_group;

/* The group's display text ("CPU", "GPU", "Memory", "SSD", "Battery", "Wi-Fi", "Enclosure",
 * "Airflow") as a static text, or NULL for a value that is none of the groups. Any thread. */
ORRELIN_API const char* orrelin_sensor_group_name(orrelin_sensor_group group);

/* Where a sampler takes temperatures and fans from. */
typedef enum orrelin_sensor_source_kind {
    ORRELIN_SENSOR_SOURCE_FEED = 0,  /* the sensor helper's feed file at a given path */
    ORRELIN_SENSOR_SOURCE_DIRECT = 1 /* the SMC, read by this process */
} orrelin_sensor_source_kind;

/* Where a snapshot's temperatures and fans came from. */
typedef enum orrelin_sensor_availability_kind {
    ORRELIN_SENSORS_HELPER = 0,        /* a fresh feed; `helper_version` is set */
    ORRELIN_SENSORS_HELPER_STALE = 1,  /* a feed 15 s old or older; `last_seen` is set */
    ORRELIN_SENSORS_DIRECT = 2,        /* read from the SMC by this process */
    ORRELIN_SENSORS_HELPER_MISSING = 3 /* the source is the feed, and there is no usable feed */
} orrelin_sensor_availability_kind;

typedef struct orrelin_sensor_availability {
    size_t size;
    orrelin_sensor_availability_kind kind;
    const char* helper_version;     /* the helper's version text; NULL unless kind is HELPER */
    bool has_last_seen;             /* true exactly when kind is HELPER_STALE */
    int64_t last_seen_microseconds; /* the stale feed's time, since 1970-01-01 00:00 UTC */
    bool needs_helper;              /* HELPER_STALE or HELPER_MISSING: ask the user to start it */
} orrelin_sensor_availability;

/* Whether this process runs inside the App Sandbox (the environment holds
 * APP_SANDBOX_CONTAINER_ID, whatever its value). Read anew on every call; any thread. */
ORRELIN_API bool orrelin_sandbox_is_active(void);

/* ---- The snapshot's records --------------------------------------------------------------- */

/* Fractions are 0 to 1; sizes are bytes; rates are bytes per second. */

/* One logical processor's cumulative seconds in each mode the kernel counts, since it started
 * counting (usually boot): counters, as node_exporter's node_cpu_seconds_total. */
typedef struct orrelin_processor_seconds {
    size_t size;
    double user; /* guest time included */
    double nice;
    double system;
    double idle;
    double iowait;
    double irq;
    double softirq;
    double steal;
} orrelin_processor_seconds;

typedef struct orrelin_cpu_usage {
    size_t size;
    double user;   /* mean over processors of the user share (user and nice time) */
    double system; /* mean over processors of the system share */
    double idle;   /* mean over processors of the idle share */
    double busy;   /* user + system, held to 0...1 */
    size_t processor_count;
    const double* processor_busy; /* processor_count busy shares, one per logical processor */
    /* processor_seconds_count (processor_count, or 0 where the platform counts no modes, as on
     * macOS) records, in the order of processor_busy; NULL when there are none. */
    size_t processor_seconds_count;
    const orrelin_processor_seconds* processor_seconds;
} orrelin_cpu_usage;

typedef struct orrelin_memory_usage {
    size_t size;
    uint64_t total; /* installed physical memory */
    uint64_t used;  /* app + wired + compressed, never more than total */
    uint64_t app;
    uint64_t wired;
    uint64_t compressed;
    uint64_t cached; /* file-backed and purgeable memory */
    uint64_t swap_used;
    uint64_t swap_total;
    double used_fraction; /* used of total; 0 when total is 0 */
} orrelin_memory_usage;

typedef struct orrelin_volume_usage {
    size_t size;
    const char* name;   /* display name */
    const char* path;   /* mount point, "/" for the root volume; the file system's bytes */
    uint64_t total;     /* used plus available */
    uint64_t available; /* what an ordinary user may still write */
    uint64_t used;
    double used_fraction;
    /* false for a volume that holds data but that file managers hide (/boot, /tmp, /run): a
     * view may list it after the others, or only when asked for everything */
    bool browsable;
} orrelin_volume_usage;

typedef struct orrelin_network_throughput {
    size_t size;
    double bytes_in_per_second; /* summed over the counted interfaces */
    double bytes_out_per_second;
    size_t interface_count; /* reach each with orrelin_snapshot_interface */
} orrelin_network_throughput;

typedef struct orrelin_interface_throughput {
    size_t size;
    const char* name;             /* "en0", "eth0" */
    bool has_bytes_in_per_second; /* false when the counter went backwards in the interval */
    double bytes_in_per_second;
    bool has_bytes_out_per_second;
    double bytes_out_per_second;
    uint64_t bytes_in_total; /* since the interface's counters started: their low counter_bits */
    uint64_t bytes_out_total;
    /* 64: the totals are whole and never wrap. 32: only 32-bit counters could be had (on macOS,
     * when the interface's own record is refused), so the totals wrap every 4 GiB. */
    uint32_t counter_bits;
} orrelin_interface_throughput;

typedef struct orrelin_disk_throughput {
    size_t size;
    double bytes_read_per_second; /* summed over the counted disks */
    double bytes_written_per_second;
    size_t disk_count; /* reach each with orrelin_snapshot_disk */
} orrelin_disk_throughput;

typedef struct orrelin_disk_activity {
    size_t size;
    const char* name;               /* "disk0", "sda", "nvme0n1" */
    bool has_bytes_read_per_second; /* false when the counter went backwards in the interval */
    double bytes_read_per_second;
    bool has_bytes_written_per_second;
    double bytes_written_per_second;
    uint64_t bytes_read_total; /* since the disk appeared */
    uint64_t bytes_written_total;
    /* Operation counters since the disk appeared, where the platform counts them (Linux's
     * /proc/diskstats); all 0 when has_operations is false. */
    bool has_operations;
    uint64_t reads_completed_total;
    uint64_t writes_completed_total;
    double read_seconds_total;  /* spent on reads, summed over them */
    double write_seconds_total; /* spent on writes, summed over them */
    double busy_seconds_total;  /* with any I/O in flight */
} orrelin_disk_activity;

typedef struct orrelin_load_average {
    size_t size;
    double one_minute;
    double five_minutes;
    double fifteen_minutes;
} orrelin_load_average;

/* The kernel's memory pressure level (macOS), with its raw values. */
typedef enum orrelin_memory_pressure_level {
    ORRELIN_MEMORY_PRESSURE_NORMAL = 1,
    ORRELIN_MEMORY_PRESSURE_WARNING = 2,
    ORRELIN_MEMORY_PRESSURE_CRITICAL = 4
} orrelin_memory_pressure_level;

/* The share of time tasks stalled on one resource (Linux), in percent of each window. */
typedef struct orrelin_stall_figures {
    bool present; /* false: the system gives this stall no figures; the others are 0 */
    double ten_seconds;
    double sixty_seconds;
    double three_hundred_seconds;
    double total_seconds; /* stalled since boot, a counter */
} orrelin_stall_figures;

/* How pressed the system is for its resources, as it rates itself; "some": at least one
 * runnable task waited, "full": all of them did. */
typedef struct orrelin_pressure {
    size_t size;
    orrelin_stall_figures cpu_some;
    orrelin_stall_figures cpu_full;
    orrelin_stall_figures memory_some;
    orrelin_stall_figures memory_full;
    orrelin_stall_figures io_some;
    orrelin_stall_figures io_full;
    bool has_memory_level; /* macOS */
    orrelin_memory_pressure_level memory_level;
    bool has_memory_available_percent; /* macOS */
    double memory_available_percent;   /* 0...100 */
} orrelin_pressure;

typedef struct orrelin_battery_status {
    size_t size;
    int64_t percentage; /* charge, 0...100 */
    bool is_charging;
    bool is_plugged_in;         /* the machine runs on mains power */
    bool is_charged;            /* the battery reports itself full */
    bool has_minutes_remaining; /* false while the system is still estimating */
    int64_t minutes_remaining;  /* to empty when discharging, to full when charging */
    const char* health;         /* the battery's health text; NULL when it reports none */
} orrelin_battery_status;

typedef struct orrelin_temperature_reading {
    size_t size;
    const char* key; /* the SMC key ("TC0P"); names the sensor within a snapshot */
    orrelin_sensor_group group;
    const char* group_name; /* orrelin_sensor_group_name(group) */
    double celsius;
    /* What the driver calls the sensor (Linux's hwmon and applesmc): its chip ("coretemp", or a
     * device path) and its label ("Package id 0"); NULL where it gives none. */
    const char* chip;
    const char* label;
} orrelin_temperature_reading;

typedef struct orrelin_fan_reading {
    size_t size;
    int64_t index; /* as the SMC counts fans, from 0 */
    double rpm;    /* current speed */
    bool has_minimum_rpm;
    double minimum_rpm; /* rated minimum */
    bool has_maximum_rpm;
    double maximum_rpm; /* rated maximum */
    const char* chip;   /* the driver's chip and label of the fan; NULL where it gives none */
    const char* label;
} orrelin_fan_reading;

/* ---- Sampler and snapshot ----------------------------------------------------------------- */

typedef struct orrelin_sampler orrelin_sampler;
typedef struct orrelin_snapshot orrelin_snapshot;

/* Makes a sampler of this machine in `*sampler`: it lists the volumes at most once per
 * `volume_refresh_interval` seconds (0: on every sample) and takes temperatures and fans from
 * `source`: the feed file at `feed_path` (a path, required) or the SMC (`feed_path` ignored,
 * may be NULL). Reads nothing from the machine yet. Errors: NULL_ARGUMENT (`sampler`, or
 * `feed_path` for the feed), INVALID_INTERVAL (negative, NaN, infinite), INVALID_SENSOR_SOURCE,
 * OUT_OF_MEMORY. Release with orrelin_sampler_destroy. Any thread. */
ORRELIN_API orrelin_error orrelin_sampler_create(double volume_refresh_interval,
                                                 orrelin_sensor_source_kind source,
                                                 const char* feed_path, orrelin_sampler** sampler);

/* Releases the sampler; NULL is ignored. No other call may use it at the same time or after. */
ORRELIN_API void orrelin_sampler_destroy(orrelin_sampler* sampler);

/* Takes one snapshot into `*snapshot`. CPU, network and disk throughput cover the time since
 * the sampler's previous call, so the first snapshot has none of them. Calls on one sampler from
 * several threads run one after the other; calls on different samplers run side by side.
 * Errors: NULL_ARGUMENT, OUT_OF_MEMORY. Release the snapshot with orrelin_snapshot_free. */
ORRELIN_API orrelin_error orrelin_sampler_sample(orrelin_sampler* sampler,
                                                 orrelin_snapshot** snapshot);

/* Releases the snapshot and every record and text reached from it; NULL is ignored. No other
 * call may use it at the same time or after. */
ORRELIN_API void orrelin_snapshot_free(orrelin_snapshot* snapshot);

/* The snapshot's records. A snapshot never changes, so any number of threads may read it at
 * once. Each writes a pointer to the record, or NULL when the snapshot lacks that figure, into
 * `*record` and returns OK; NULL_ARGUMENT when `snapshot` or `record` is NULL. */
ORRELIN_API orrelin_error orrelin_snapshot_cpu(const orrelin_snapshot* snapshot,
                                               const orrelin_cpu_usage** record);
ORRELIN_API orrelin_error orrelin_snapshot_memory(const orrelin_snapshot* snapshot,
                                                  const orrelin_memory_usage** record);
ORRELIN_API orrelin_error orrelin_snapshot_network(const orrelin_snapshot* snapshot,
                                                   const orrelin_network_throughput** record);
ORRELIN_API orrelin_error orrelin_snapshot_disks(const orrelin_snapshot* snapshot,
                                                 const orrelin_disk_throughput** record);
ORRELIN_API orrelin_error orrelin_snapshot_load(const orrelin_snapshot* snapshot,
                                                const orrelin_load_average** record);
ORRELIN_API orrelin_error orrelin_snapshot_pressure(const orrelin_snapshot* snapshot,
                                                    const orrelin_pressure** record);
ORRELIN_API orrelin_error orrelin_snapshot_battery(const orrelin_snapshot* snapshot,
                                                   const orrelin_battery_status** record);
/* Never NULL on success: a snapshot always says where its sensor data came from. */
ORRELIN_API orrelin_error orrelin_snapshot_sensors(const orrelin_snapshot* snapshot,
                                                   const orrelin_sensor_availability** record);

/* The lists. Temperatures and fans are absent as a whole when `sensors` gives no data, which is
 * not the same as a source that found no sensor: `*present` tells them apart. Volumes are a
 * list that may be empty; interfaces and disks exist only where network and disks do.
 * NULL_ARGUMENT when a pointer is NULL. */
ORRELIN_API orrelin_error orrelin_snapshot_volume_count(const orrelin_snapshot* snapshot,
                                                        size_t* count);
ORRELIN_API orrelin_error orrelin_snapshot_temperature_count(const orrelin_snapshot* snapshot,
                                                             bool* present, size_t* count);
ORRELIN_API orrelin_error orrelin_snapshot_fan_count(const orrelin_snapshot* snapshot,
                                                     bool* present, size_t* count);

/* The list's element at `index`; OUT_OF_RANGE when `index` is at or past its count (for
 * interfaces and disks: or the snapshot lacks network or disks). */
ORRELIN_API orrelin_error orrelin_snapshot_volume(const orrelin_snapshot* snapshot, size_t index,
                                                  const orrelin_volume_usage** record);
ORRELIN_API orrelin_error orrelin_snapshot_interface(const orrelin_snapshot* snapshot, size_t index,
                                                     const orrelin_interface_throughput** record);
ORRELIN_API orrelin_error orrelin_snapshot_disk(const orrelin_snapshot* snapshot, size_t index,
                                                const orrelin_disk_activity** record);

/* The mount points of the volumes left out of the volume list because their file system did not
 * answer within the refresh's deadline (a dead network share), from the same refresh; the
 * snapshot owns each text. OUT_OF_RANGE when `index` is at or past the count; NULL_ARGUMENT when
 * a pointer is NULL. */
ORRELIN_API orrelin_error orrelin_snapshot_unanswered_volume_count(const orrelin_snapshot* snapshot,
                                                                   size_t* count);
ORRELIN_API orrelin_error orrelin_snapshot_unanswered_volume(const orrelin_snapshot* snapshot,
                                                             size_t index, const char** path);
ORRELIN_API orrelin_error orrelin_snapshot_temperature(const orrelin_snapshot* snapshot,
                                                       size_t index,
                                                       const orrelin_temperature_reading** record);
ORRELIN_API orrelin_error orrelin_snapshot_fan(const orrelin_snapshot* snapshot, size_t index,
                                               const orrelin_fan_reading** record);

/* Seconds the system has been awake since it was last restarted, at the time of the sample. */
ORRELIN_API orrelin_error orrelin_snapshot_uptime(const orrelin_snapshot* snapshot,
                                                  double* seconds);
/* When the sample was completed, in microseconds since 1970-01-01 00:00 UTC. */
ORRELIN_API orrelin_error orrelin_snapshot_timestamp(const orrelin_snapshot* snapshot,
                                                     int64_t* microseconds);

/* ---- The machine -------------------------------------------------------------------------- */

typedef struct orrelin_system_info {
    size_t size;
    const char* chip;             /* the processor's brand name; NULL when unknown */
    const char* model_identifier; /* "MacBookPro16,1"; NULL when unknown */
    const char* os_version;       /* the operating system's version and build */
    int64_t core_count;           /* logical processors */
} orrelin_system_info;

/* This machine's description in `*info`, read on the first call and the same record, never
 * released, for the rest of the process. Any thread, also several at the first call.
 * Errors: NULL_ARGUMENT, OUT_OF_MEMORY (the first call only). */
ORRELIN_API orrelin_error orrelin_system_info_current(const orrelin_system_info** info);

/* ---- Display texts ------------------------------------------------------------------------ */

/* Each writes its text, NUL-terminated, into `buffer` of `capacity` bytes, and the size that
 * text needs, its NUL included, into `*needed` (when `needed` is not NULL). When the text does not
 * fit, nothing at all is written into `buffer` and BUFFER_TOO_SMALL is returned, so a caller may
 * ask with capacity 0 (`buffer` may then be NULL) and call again with `*needed` bytes.
 * NULL_ARGUMENT: `buffer` is NULL with a capacity above 0. Numbers use ASCII digits and a full
 * stop whatever the locale; a value without a number part (NaN, an infinity where the text
 * cannot hold it) is written as "\xE2\x80\x93" (EN DASH). Pure; any thread at any time. */

/* U+2007 FIGURE SPACE, the padding of orrelin_format_percent: as wide as one digit. */
#define ORRELIN_FIGURE_SPACE "\xE2\x80\x87"

/* A fraction (1 = 100 %) as "50%": at most 100, at least 0, padded on the left with figure
 * spaces to `minimum_digits` digits. INVALID_ARGUMENT: `minimum_digits` below 0 or above 32. */
ORRELIN_API orrelin_error orrelin_format_percent(double fraction, int minimum_digits, char* buffer,
                                                 size_t capacity, size_t* needed);
/* A byte count with a unit: "1.5 KB"; steps of 1024 when `binary`, else of 1000. */
ORRELIN_API orrelin_error orrelin_format_bytes(uint64_t count, bool binary, char* buffer,
                                               size_t capacity, size_t* needed);
/* Bytes per second in decimal units: "1.5 KB/s". */
ORRELIN_API orrelin_error orrelin_format_rate(double bytes_per_second, char* buffer,
                                              size_t capacity, size_t* needed);
/* Bytes per second in a few characters: "1.5K", "150K", "2.5M". */
ORRELIN_API orrelin_error orrelin_format_compact_rate(double bytes_per_second, char* buffer,
                                                      size_t capacity, size_t* needed);
/* Elapsed time: "1d 2h 3m", "1h 0m", "59m". */
ORRELIN_API orrelin_error orrelin_format_duration(double seconds, char* buffer, size_t capacity,
                                                  size_t* needed);
/* Elapsed time in at most two parts: "2d 7h", "1h 5m", "59m". */
ORRELIN_API orrelin_error orrelin_format_short_duration(double seconds, char* buffer,
                                                        size_t capacity, size_t* needed);
/* Whole degrees: "45\xC2\xB0""C". */
ORRELIN_API orrelin_error orrelin_format_celsius(double degrees, char* buffer, size_t capacity,
                                                 size_t* needed);
/* A fan speed: "1200 RPM". */
ORRELIN_API orrelin_error orrelin_format_rpm(double revolutions_per_minute, char* buffer,
                                             size_t capacity, size_t* needed);
/* Minutes as "H:MM": "2:05". */
ORRELIN_API orrelin_error orrelin_format_clock_duration(int64_t minutes, char* buffer,
                                                        size_t capacity, size_t* needed);

/* ---- Threshold rules ---------------------------------------------------------------------- */

typedef enum orrelin_alert_level {
    ORRELIN_ALERT_NONE = 0,
    ORRELIN_ALERT_WARNING = 1,
    ORRELIN_ALERT_CRITICAL = 2
} orrelin_alert_level;

/* A rule: two inclusive limits on one measured value. Its three members are the rule's JSON form
 * and this struct will not grow; the caller owns it. */
typedef struct orrelin_threshold_rule {
    bool enabled;    /* a disabled rule grades every value as none */
    double warning;  /* the value becomes a warning at this limit */
    double critical; /* the value becomes critical at this limit */
} orrelin_threshold_rule;

/* Grades `value` into `*level`: critical when it reaches the critical limit, else warning when it
 * reaches the warning limit, else none. Reaching is at or above a limit, or at or below with
 * `low_is_bad`; NaN reaches no limit. Errors: NULL_ARGUMENT. Pure; any thread. */
ORRELIN_API orrelin_error orrelin_threshold_rule_level(const orrelin_threshold_rule* rule,
                                                       double value, bool low_is_bad,
                                                       orrelin_alert_level* level);

/* Reads the JSON object {"enabled": boolean, "warning": number, "critical": number} of `length`
 * bytes at `json` into `*rule`; members in any order, others ignored. Errors: NULL_ARGUMENT,
 * INVALID_UTF8, INVALID_JSON (not one JSON document), INVALID_RULE (a member missing, null or of
 * another type); `*rule` is left as it was. Pure; any thread. */
ORRELIN_API orrelin_error orrelin_threshold_rule_from_json(const char* json, size_t length,
                                                           orrelin_threshold_rule* rule);

/* The rule's JSON object, with the buffer rules of the display texts. A limit that is NaN or
 * infinite has no JSON number and is written as null, which reading refuses. */
ORRELIN_API orrelin_error orrelin_threshold_rule_to_json(const orrelin_threshold_rule* rule,
                                                         char* buffer, size_t capacity,
                                                         size_t* needed);

/* ---- The sensor helper's feed ------------------------------------------------------------- */

/* A feed this many seconds old or older is stale. */
#define ORRELIN_FEED_STALE_AFTER_SECONDS 15.0

typedef struct orrelin_feed orrelin_feed;

typedef struct orrelin_feed_record {
    size_t size;
    int64_t format;                 /* the layout version; 1 for every feed read succeeds on */
    int64_t timestamp_microseconds; /* when the helper took the sample, since 1970 UTC */
    const char* helper_version;
    bool has_temperatures; /* false when the helper had no temperatures to report */
    size_t temperature_count;
    bool has_fans; /* false when the helper had no fans to report */
    size_t fan_count;
} orrelin_feed_record;

/* The feed file's path in the container this process shares with the helper ("sensors.json"
 * directly in it), with the buffer rules of the display texts. NOT_FOUND when the platform has no
 * container for the group (on Linux: no usable $XDG_RUNTIME_DIR, $XDG_CACHE_HOME or $HOME).
 * Worked out anew on every call; creates nothing; any thread. */
ORRELIN_API orrelin_error orrelin_feed_path(char* buffer, size_t capacity, size_t* needed);

/* Reads the feed file at `path` into `*feed`. NOT_FOUND when there is no usable feed: the file
 * is missing, unreadable, not a feed document or of another format (not told apart, as the
 * sampler does not). Errors also: NULL_ARGUMENT, OUT_OF_MEMORY. Any thread; release the feed with
 * orrelin_feed_free. */
ORRELIN_API orrelin_error orrelin_feed_read(const char* path, orrelin_feed** feed);

/* Releases the feed and everything reached from it; NULL is ignored. No other call may use it
 * at the same time or after. */
ORRELIN_API void orrelin_feed_free(orrelin_feed* feed);

/* The feed's record, its readings by index (OUT_OF_RANGE past the count or when the feed lacks
 * that list), and whether it is fresh at `now_microseconds` (since 1970 UTC): younger than
 * ORRELIN_FEED_STALE_AFTER_SECONDS, a timestamp in the future included. A feed never changes;
 * any number of threads may read it at once. Errors: NULL_ARGUMENT. */
ORRELIN_API orrelin_error orrelin_feed_get(const orrelin_feed* feed,
                                           const orrelin_feed_record** record);
ORRELIN_API orrelin_error orrelin_feed_temperature(const orrelin_feed* feed, size_t index,
                                                   const orrelin_temperature_reading** record);
ORRELIN_API orrelin_error orrelin_feed_fan(const orrelin_feed* feed, size_t index,
                                           const orrelin_fan_reading** record);
ORRELIN_API orrelin_error orrelin_feed_is_fresh(const orrelin_feed* feed, int64_t now_microseconds,
                                                bool* fresh);

/* The current wall-clock time in microseconds since 1970 UTC, as the library's snapshots count
 * it: the `now` for orrelin_feed_is_fresh. Any thread. */
ORRELIN_API int64_t orrelin_now_microseconds(void);

/* ---- Processes ---------------------------------------------------------------------------- */

/* A process's scheduling state, as ps(1) letters name them. */
typedef enum orrelin_process_state {
    ORRELIN_PROCESS_RUNNING = 0, /* R: running or ready to run */
    ORRELIN_PROCESS_SLEEPING = 1, /* S: waiting for an event */
    ORRELIN_PROCESS_WAITING = 2,  /* D: waiting for I/O, not to be interrupted */
    ORRELIN_PROCESS_STOPPED = 3,  /* T: stopped by a signal or a tracer */
    ORRELIN_PROCESS_ZOMBIE = 4,   /* Z: ended, not yet reaped by its parent */
    ORRELIN_PROCESS_IDLE = 5,     /* I: an idle kernel thread */
    ORRELIN_PROCESS_UNKNOWN = 6   /* anything else, or not readable */
} orrelin_process_state;

/* The kernel's counts of processes and threads; each has_ flag is false where the platform does
 * not say it (macOS counts no threads waiting for I/O). */
typedef struct orrelin_process_counts {
    size_t size;
    bool has_processes;
    uint64_t processes; /* processes in all */
    bool has_threads;
    uint64_t threads; /* threads in all */
    bool has_running;
    uint64_t running; /* threads running or ready to run */
    bool has_blocked;
    uint64_t blocked; /* threads waiting for I/O (Linux) */
} orrelin_process_counts;

/* One process. Figures the kernel refused or that vanished mid-read have their has_ flag false
 * (and are 0); the process is still listed. */
typedef struct orrelin_process_usage {
    size_t size;
    int32_t pid;
    bool has_parent_pid;
    int32_t parent_pid;
    const char* name; /* the kernel's short command name: its own bytes, not repaired to UTF-8 */
    bool has_uid;
    uint32_t uid;
    const char* user; /* the uid's user name; NULL for a uid without one */
    orrelin_process_state state;
    const char* state_letter; /* the ps(1) letter ("R", "S", ..., "?"); a static text */
    /* CPU time used since the previous process sample per second of that interval: the share
     * of ONE processor (1 is one processor busy all the time; a process on four reaches 4).
     * False when the process started within the interval or its pid was another's before. */
    bool has_cpu;
    double cpu;
    /* Bytes: Linux's resident set, macOS's physical footprint. */
    bool has_resident_bytes;
    uint64_t resident_bytes;
    bool has_threads;
    uint32_t threads;
    bool has_start_time;
    int64_t start_time_microseconds; /* since 1970-01-01 00:00 UTC */
} orrelin_process_usage;

/* From the next sample on, every snapshot carries the top `count` processes by CPU and by
 * memory (0, the default, for none: the steady sample then reads no process), read afresh at
 * most once per `refresh_interval` seconds and reused in between. The first lists come two
 * samples later, as CPU shares need two readings. Errors: NULL_ARGUMENT, INVALID_INTERVAL
 * (negative, NaN, infinite); nothing changes then. May overlap any call on the sampler. */
ORRELIN_API orrelin_error orrelin_sampler_set_processes(orrelin_sampler* sampler, size_t count,
                                                        double refresh_interval);

/* The snapshot's process and thread counts into `*record`, or NULL when the platform gives
 * none. NULL_ARGUMENT when a pointer is NULL. */
ORRELIN_API orrelin_error orrelin_snapshot_process_counts(const orrelin_snapshot* snapshot,
                                                          const orrelin_process_counts** record);

/* Whether the snapshot has the top processes (`*present`: the sampler was asked for them and
 * has taken two process samples), and the lengths of its two lists: by CPU share, highest first,
 * and by resident memory, most first (ties by pid). The counts are 0 when absent. */
ORRELIN_API orrelin_error orrelin_snapshot_process_lists(const orrelin_snapshot* snapshot,
                                                         bool* present, size_t* by_cpu_count,
                                                         size_t* by_memory_count);
/* The process at `index` of the list by CPU or by memory; OUT_OF_RANGE at or past its count. */
ORRELIN_API orrelin_error orrelin_snapshot_process_by_cpu(const orrelin_snapshot* snapshot,
                                                          size_t index,
                                                          const orrelin_process_usage** record);
ORRELIN_API orrelin_error orrelin_snapshot_process_by_memory(const orrelin_snapshot* snapshot,
                                                             size_t index,
                                                             const orrelin_process_usage** record);

#ifdef __cplusplus
}
#endif

#endif /* ORRELIN_H */
