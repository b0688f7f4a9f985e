// Names and places of files: the output's name (setsuffix) and where it
// really goes, the search for included files along TEXINPUTS
// (locateTexFile), and the temporary files.
#include "paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "diag.h"

bool strend(const std::string &text, const char *tail)
{
    size_t n = strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

std::string setsuffix(const std::string &name, const char *suffix)
{
    size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + suffix;
}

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
        if (!fp)
            system_error(path, errno);
        return fp;
    };
    if (name[0] == '/')
        return open_candidate(name);

    const char *path = getenv("TEXINPUTS");
    if (!path)
        path = ".:/usr/lib/tex/inputs";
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

std::string output_destination(const std::string &name)
{
    struct stat st;
    if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return name;
    if (char *target = realpath(name.c_str(), nullptr)) {
        std::string resolved = target;
        free(target);
        return resolved;
    }
    // A link to a file not written yet: its target, read beside the link.
    char target[4096];
    ssize_t n = readlink(name.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return name;
    target[n] = '\0';
    size_t slash = name.rfind('/');
    if (target[0] == '/' || slash == std::string::npos)
        return target;
    return name.substr(0, slash + 1) + target;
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
