// Builds the program archive the installer unpacks:
//   PackData <archive> <stored name>=<file> ...
// Entries are stored in the order given, with their Unix permissions, and
// the archive is written beside its final name and renamed into place.

#include <zip.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

// Exits with 2 for wrong arguments, 1 when the archive cannot be built, and 0 once it has its
// final name.
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: PackData <archive> <stored name>=<file> ...\n");
        return 2;
    }
    const std::string archive = argv[1];
    const std::string temp = archive + ".part";
    std::remove(temp.c_str());
    int code = 0;
    zip_t* z = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) {
        std::fprintf(stderr, "PackData: cannot create %s (libzip error %d)\n", temp.c_str(), code);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        // The first "=" splits the argument, so the file path may contain one but the stored name
        // cannot.
        const char* eq = std::strchr(argv[i], '=');
        if (!eq) {
            std::fprintf(stderr, "PackData: \"%s\" is not <stored name>=<file>\n", argv[i]);
            zip_discard(z);
            return 2;
        }
        const std::string name(argv[i], size_t(eq - argv[i]));
        const char* file = eq + 1;
        struct stat st;
        // The source only refers to the file; its content is read in zip_close, so the file must
        // stay in place until then.
        zip_source_t* src = stat(file, &st) == 0 ? zip_source_file(z, file, 0, -1) : nullptr;
        zip_int64_t idx = src ? zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (idx < 0) {
            std::fprintf(stderr, "PackData: cannot add %s: %s\n", file, zip_strerror(z));
            // The archive owns the source only after a successful add; otherwise it must be freed
            // here.
            if (src)
                zip_source_free(src);
            zip_discard(z);
            return 1;
        }
        // The Unix mode belongs in the upper 16 bits of the attributes: a file with 0755 is stored
        // as 0100755 << 16. The 0777 mask drops setuid, setgid and sticky bits.
        const zip_uint32_t mode = (S_IFREG | (st.st_mode & 0777)) & 0xffff;
        zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, mode << 16);
    }
    if (zip_close(z) != 0) {
        std::fprintf(stderr, "PackData: cannot write %s: %s\n", temp.c_str(), zip_strerror(z));
        // A failed zip_close leaves the handle open, so it still has to be discarded.
        zip_discard(z);
        return 1;
    }
    if (std::rename(temp.c_str(), archive.c_str()) != 0) {
        std::perror("PackData: rename");
        return 1;
    }
    return 0;
}
