// Names and places of files: the output's name (setsuffix) and where it
// really goes, the search for included files along TEXINPUTS
// (locateTexFile), and the temporary files.
#include "paths.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "diag.h"
#include "source.h"

bool strend(const std::string &text, const char *tail)
{
    size_t n = strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

std::string source_file(const std::string &name)
{
    if (strend(name, ".tex"))
        return name;
    std::string tex = name + ".tex";
    struct stat st;
    if (stat(tex.c_str(), &st) != 0 && errno == ENOENT && stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
        return name;
    return tex;
}

std::string setsuffix(const std::string &name, const char *suffix)
{
    // Only the file's own name has a suffix: a dot in a directory part, or
    // the one that begins a hidden file's name, is part of the name.
    const size_t slash = name.rfind('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos || dot <= base ? name : name.substr(0, dot)) + suffix;
}

namespace {

// The folders, colon-separated, that included files and graphics are
// looked for in.
const char *texinputs()
{
    const char *path = getenv("TEXINPUTS");
    return path ? path : ".:/usr/lib/tex/inputs";
}

}  // namespace

FILE *locateTexFile(const char *name)
{
    auto open_candidate = [](const char *path) -> FILE * {
        FILE *fp = fopen(path, "r");
        struct stat st;
        if (fp && fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
            fclose(fp);
            fp = nullptr;
            errno = EISDIR;
        }
        if (!fp) {
            // A file that is there but that the system cannot give us
            // leaves the output incomplete, unlike one that is missing.
            const int err = errno;
            if (err == EMFILE || err == ENFILE || err == ENOMEM || err == EIO)
                mark_source_incomplete();
            system_error(path, err);
        }
        return fp;
    };
    if (name[0] == '/')
        return open_candidate(name);

    const char *path = texinputs();
    const size_t namelen = strlen(name);
    for (;;) {
        while (*path == ':')
            ++path;
        const char *colon = strchr(path, ':');
        size_t len = colon ? static_cast<size_t>(colon - path) : strlen(path);
        if (len == 0)
            return nullptr;
        std::string dir(path, len);
        path += len;
        if (len > 255 || len + namelen > 255)
            continue;
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), R_OK) != 0)
            continue;
        return open_candidate(candidate.c_str());
    }
}

const int ending_signals[5] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ};

ending_signals_held::ending_signals_held()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : ending_signals)
        sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &before);
}

ending_signals_held::~ending_signals_held()
{
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

namespace {

// The directory part of `path` and its last component.
std::pair<std::string, std::string> split_path(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Holds the directory `path` open as where the output goes, under `name`.
int hold_directory(const std::string &path, const std::string &name)
{
#ifdef O_PATH
    run.paths.output_place.dir = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    run.paths.output_place.dir = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    run.paths.output_place.name = name;
    return run.paths.output_place.dir < 0 ? errno : 0;
}

mode_t default_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Notes the regular file `st`, open by `name`, as the destination: the
// directory that holds it and its name there; removes it if the open made
// it, through a link that pointed nowhere.  Returns 0 or an errno.
int settle_destination(const std::string &name, const struct stat &st, bool existed)
{
    char *resolved = realpath(name.c_str(), nullptr);
    if (!resolved)
        return errno;
    const auto parts = split_path(resolved);
    free(resolved);
    if (int err = hold_directory(parts.first, parts.second))
        return err;
    struct stat there;
    if (fstatat(run.paths.output_place.dir, run.paths.output_place.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
        there.st_dev != st.st_dev || there.st_ino != st.st_ino)
        return EAGAIN;  // it was replaced meanwhile
    if (!existed) {
        unlinkat(run.paths.output_place.dir, run.paths.output_place.name.c_str(), 0);
        run.paths.output_place.mode = default_mode();
        return 0;
    }
    // The new file takes the old one's permissions, but never runs as its
    // owner or its group.
    run.paths.output_place.mode = st.st_mode & 07777 & ~(S_ISUID | S_ISGID);
    run.paths.output_place.exists = true;
    run.paths.output_place.dev = st.st_dev;
    run.paths.output_place.ino = st.st_ino;
    return 0;
}

}  // namespace

int find_destination(const std::string &name)
{
    release_destination();
    run.paths.output_place.shown = name;
    struct stat st;
    if (lstat(name.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return errno;
        // A new file, made in the directory named.
        const auto parts = split_path(name);
        run.paths.output_place.mode = default_mode();
        return hold_directory(parts.first, parts.second);
    }
    const bool existed = stat(name.c_str(), &st) == 0;
    int fd, err;
    {
        // What the open creates through a link is removed before a signal
        // can end the run.
        ending_signals_held held;
        fd = open(name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
        err = fd < 0 ? errno : 0;
        if (!err && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            // Replaced where it is: in the directory that holds it, under
            // the name that the path leads to.
            err = settle_destination(name, st, existed);
            close(fd);
            fd = -1;
        }
    }
    if (err == ENXIO) {
        // A FIFO without a reader is waited for, as a shell's redirection would.
        fd = open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        err = fd < 0 ? errno : 0;
    }
    if (fd >= 0) {
        // A pipe or a device: written as it is.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        run.paths.output_place.in_place = fd;
    }
    return err;
}

void release_destination()
{
    if (run.paths.output_place.dir >= 0)
        close(run.paths.output_place.dir);
    if (run.paths.output_place.in_place >= 0)
        close(run.paths.output_place.in_place);
    run.paths.output_place = destination();
}

void refuse_output_as_source(const struct stat &st, const char *name)
{
    if (!run.paths.output_place.exists || st.st_dev != run.paths.output_place.dev ||
        st.st_ino != run.paths.output_place.ino)
        return;
    report<MSG_OVERWRITE_SOURCE>(run.paths.output_place.shown.c_str(), name);
    OOPS(nullptr);
}

FILE *open_tempfile()
{
    const char *dir = getenv("TMPDIR");
    if (!dir || !*dir)
        dir = "/tmp";
    std::string name = std::string(dir) + "/paxdocXXXXXX";
    int fd = mkstemp(&name[0]);
    if (fd < 0)
        return nullptr;
    // Nobody needs the name: the file vanishes when it is closed, however
    // the run ends.
    unlink(name.c_str());
    FILE *fp = fdopen(fd, "wb+");
    if (!fp) {
        close(fd);
        return nullptr;
    }
    // Lines come in blocks from the line writer's own buffer, and the
    // diversions are copied in blocks: a stream buffer would only copy
    // them once more.
    setvbuf(fp, nullptr, _IONBF, 0);
    return fp;
}

// ---- imported graphics -----------------------------------------------------------

namespace {

// The extensions LaTeX tries, in its order, for a graphic named without one.
const char *const graphic_extensions[] = {".pdf", ".png", ".jpg", ".jpeg", ".eps", ".ps", ".mps"};

bool is_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The graphic `name` in `folder`: as named, where its own name has an
// extension, then with each of LaTeX's.
std::string graphic_in(const std::string &folder, const std::string &name)
{
    const std::string base = folder == "." || folder.empty() ? name : folder + "/" + name;
    if (setsuffix(name, "") != name && is_file(base))
        return base;
    for (const char *extension : graphic_extensions)
        if (is_file(base + extension))
            return base + extension;
    return {};
}

// The components of `path` taken as from the current folder, "." and ".."
// worked out as names (symbolic links are not followed).
std::vector<std::string> absolute_components(const std::string &path)
{
    std::string whole = path;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        whole = std::string(getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + path;
    }
    std::vector<std::string> components;
    for (size_t start = 0; start <= whole.size();) {
        size_t slash = whole.find('/', start);
        if (slash == std::string::npos)
            slash = whole.size();
        const std::string part = whole.substr(start, slash - start);
        if (part == "..") {
            if (!components.empty())
                components.pop_back();
        } else if (!part.empty() && part != ".") {
            components.push_back(part);
        }
        start = slash + 1;
    }
    return components;
}

// The graphic `name`, relative, beside the source or along TEXINPUTS.
std::string graphic_along_texinputs(const std::string &name)
{
    if (std::string found = graphic_in(run.paths.source_folder, name); !found.empty())
        return found;
    for (const char *path = texinputs(); *path;) {
        const char *colon = strchr(path, ':');
        const size_t len = colon ? static_cast<size_t>(colon - path) : strlen(path);
        std::string folder(path, len);
        path += colon ? len + 1 : len;
        // A folder searched with its subfolders ("dir//") is searched itself.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (folder.empty())
            continue;
        if (std::string found = graphic_in(folder, name); !found.empty())
            return found;
    }
    return {};
}

}  // namespace

void note_places(const std::string &source, const std::string &output)
{
    run.paths.source_folder = source.empty() ? "." : split_path(source).first;
    run.paths.output_folder = output == "-" ? "." : split_path(output).first;
}

void add_graphics_folder(const std::string &folder)
{
    run.paths.graphics_folders.push_back(folder);
}

std::string find_graphic(const std::string &name)
{
    if (name.empty())
        return {};
    if (name[0] == '/')
        return graphic_in("", name);
    if (std::string found = graphic_along_texinputs(name); !found.empty())
        return found;
    for (const std::string &folder : run.paths.graphics_folders) {
        const std::string named = folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
        if (std::string found = named[0] == '/' ? graphic_in("", named) : graphic_along_texinputs(named); !found.empty())
            return found;
    }
    return {};
}

std::string path_from_output(const std::string &path)
{
    const std::vector<std::string> from = absolute_components(run.paths.output_folder);
    const std::vector<std::string> to = absolute_components(path);
    size_t common = 0;
    while (common < from.size() && common + 1 < to.size() && from[common] == to[common])
        ++common;
    std::string relative;
    for (size_t i = common; i < from.size(); ++i)
        relative += "../";
    for (size_t i = common; i < to.size(); ++i)
        relative += to[i] + (i + 1 < to.size() ? "/" : "");
    return relative;
}
