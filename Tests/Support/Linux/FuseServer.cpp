// A FUSE file system for the process tests, served over the kernel's own protocol
// (linux/fuse.h), so that a test can mount a volume that answers its capacity late, or never,
// while it answers everything else at once:
//
//     orrelin-test-fuse-server MOUNT-POINT STATFS-DELAY-MS|never SOURCE-TEXT WATCHED-PID
//
// It mounts an empty folder at MOUNT-POINT with SOURCE-TEXT as the mount's source (any text: a
// FUSE server chooses it freely), answers the kernel's handshake, and then returns, leaving a
// child to serve until WATCHED-PID has ended (the test's shell, which becomes the program under
// test). A capacity it never answers is one it has read, as a server that lost its network has:
// the asking thread then waits unkillably, until this server ends. Needs root and /dev/fuse;
// exits 1 with a line on standard error otherwise.
#include <fcntl.h>
#include <linux/fuse.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

int gDevice = -1;
std::mutex gWriting;

void reply(std::uint64_t unique, int error, const void* body, std::size_t size) {
    fuse_out_header header{};
    header.len = static_cast<std::uint32_t>(sizeof header + size);
    header.error = error;
    header.unique = unique;
    std::vector<char> message(sizeof header + size);
    std::memcpy(message.data(), &header, sizeof header);
    if (size != 0) {
        std::memcpy(message.data() + sizeof header, body, size);
    }
    const std::lock_guard lock(gWriting);
    // A request interrupted meanwhile is answered with ENOENT by the kernel: nothing to do.
    [[maybe_unused]] const ssize_t written = ::write(gDevice, message.data(), message.size());
}

fuse_attr rootAttributes() {
    fuse_attr attributes{};
    attributes.ino = FUSE_ROOT_ID;
    attributes.mode = S_IFDIR | 0755;
    attributes.nlink = 2;
    attributes.blksize = 4096;
    return attributes;
}

void answerStatfs(std::uint64_t unique) {
    fuse_statfs_out out{};
    out.st.blocks = 1000;
    out.st.bfree = 250;
    out.st.bavail = 250;
    out.st.files = 100;
    out.st.ffree = 50;
    out.st.bsize = 4096;
    out.st.frsize = 4096;
    out.st.namelen = 255;
    reply(unique, 0, &out, sizeof out);
}

// Whether `process` still runs. A process that has ended is a zombie until its every thread has:
// and a thread waiting for an answer that this server has read but never gives waits, unkillable,
// until the server ends. So a zombie counts as ended, or neither would ever go.
bool alive(pid_t process) {
    std::FILE* file = std::fopen(("/proc/" + std::to_string(process) + "/stat").c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    char text[4096];
    const std::size_t count = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    text[count] = '\0';
    const char* name = std::strrchr(text, ')');
    return name != nullptr && name[1] == ' ' && name[2] != 'Z' && name[2] != 'X' && name[2] != '\0';
}

// Serves requests until the kernel ends the connection or `watched` ends.
[[noreturn]] void serve(std::optional<std::chrono::milliseconds> statfsDelay, pid_t watched) {
    std::thread([watched] {
        while (alive(watched)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::_exit(0);
    }).detach();
    std::vector<char> buffer(FUSE_MIN_READ_BUFFER + (1u << 20));
    for (;;) {
        const ssize_t count = ::read(gDevice, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR || errno == ENOENT || errno == EAGAIN) {
                continue;
            }
            ::_exit(0);  // ENODEV: unmounted
        }
        if (static_cast<std::size_t>(count) < sizeof(fuse_in_header)) {
            continue;
        }
        fuse_in_header header{};
        std::memcpy(&header, buffer.data(), sizeof header);
        switch (header.opcode) {
            case FUSE_GETATTR: {
                fuse_attr_out out{};
                out.attr_valid = 1;
                out.attr = rootAttributes();
                reply(header.unique, 0, &out, sizeof out);
                break;
            }
            case FUSE_STATFS:
                if (!statfsDelay) {
                    break;  // never answered
                }
                std::thread([unique = header.unique, delay = *statfsDelay] {
                    std::this_thread::sleep_for(delay);
                    answerStatfs(unique);
                }).detach();
                break;
            case FUSE_OPENDIR: {
                fuse_open_out out{};
                reply(header.unique, 0, &out, sizeof out);
                break;
            }
            case FUSE_READDIR:
            case FUSE_RELEASEDIR:
            case FUSE_ACCESS:
            case FUSE_FLUSH:
                reply(header.unique, 0, nullptr, 0);
                break;
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET:
            case FUSE_INTERRUPT:
                break;  // no answer is expected
            case FUSE_DESTROY:
                reply(header.unique, 0, nullptr, 0);
                ::_exit(0);
            case FUSE_LOOKUP:
                reply(header.unique, -ENOENT, nullptr, 0);
                break;
            default:
                reply(header.unique, -ENOSYS, nullptr, 0);
        }
    }
}

// Reads the kernel's INIT request and answers it.
bool handshake() {
    std::vector<char> buffer(FUSE_MIN_READ_BUFFER + (1u << 20));
    const ssize_t count = ::read(gDevice, buffer.data(), buffer.size());
    fuse_in_header header{};
    if (count < static_cast<ssize_t>(sizeof header + sizeof(fuse_init_in))) {
        return false;
    }
    std::memcpy(&header, buffer.data(), sizeof header);
    fuse_init_in in{};
    std::memcpy(&in, buffer.data() + sizeof header, sizeof in);
    if (header.opcode != FUSE_INIT || in.major != FUSE_KERNEL_VERSION) {
        return false;
    }
    fuse_init_out out{};
    out.major = FUSE_KERNEL_VERSION;
    out.minor = in.minor < FUSE_KERNEL_MINOR_VERSION ? in.minor : FUSE_KERNEL_MINOR_VERSION;
    out.max_readahead = in.max_readahead;
    out.max_background = 16;
    out.congestion_threshold = 12;
    out.max_write = 4096;
    out.time_gran = 1;
    reply(header.unique, 0, &out, sizeof out);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s MOUNT-POINT STATFS-DELAY-MS|never SOURCE PID\n", argv[0]);
        return 2;
    }
    std::optional<std::chrono::milliseconds> statfsDelay;
    if (std::string(argv[2]) != "never") {
        statfsDelay = std::chrono::milliseconds(std::atol(argv[2]));
    }
    const pid_t watched = static_cast<pid_t>(std::atol(argv[4]));
    gDevice = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (gDevice < 0) {
        std::fprintf(stderr, "/dev/fuse: %s\n", std::strerror(errno));
        return 1;
    }
    const std::string options = "fd=" + std::to_string(gDevice) +
                                ",rootmode=40000,user_id=0,group_id=0,allow_other";
    if (::mount(argv[3], argv[1], "fuse.orrelintest", MS_NOSUID | MS_NODEV, options.c_str()) !=
        0) {
        std::fprintf(stderr, "mount %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    if (!handshake()) {
        std::fprintf(stderr, "no FUSE handshake\n");
        return 1;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::fprintf(stderr, "fork: %s\n", std::strerror(errno));
        return 1;
    }
    if (child == 0) {
        ::setsid();  // out of the test's process group: a signal to the test is not ours
        serve(statfsDelay, watched);
    }
    return 0;
}
