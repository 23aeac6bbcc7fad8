/*
 * Stores a received firmware image in an unnamed temporary file, checks it as an ext4 file system
 * holding a release file, and, when a path is set, links the checked file there. A download calls
 * begin(), then write() for each block, then check(), which sizes the file, runs checkImage()
 * through the /proc name of the descriptor, publishes the file and closes the descriptor. One
 * mutex serializes these calls, so a begin() on the serving thread waits for a check() running on
 * another thread. Failures of begin() and write() are kept as text until takeFailure() returns
 * them.
 */
#include "tools/vtr-device-sim/ImageSink.h"

#include "tools/vtr-device-sim/FirmwareRelease.h"

#include <ext2fs/ext2fs.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Kelo::DeviceSim {

using Driver::Dfu::eStatus;

namespace {

constexpr uint64_t kSuperblockOffset = 1024;
constexpr size_t kLongestReleaseFile = 64;

// Reads a little-endian 32-bit value, the byte order of ext4 superblock fields; the last byte is
// widened before its shift, so the shift into bit 31 is done on an unsigned value.
uint32_t le32(const uint8_t* bytes)
{
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// A refused check carries release 0 and no note.
tImageCheck refuse(eStatus status, std::string reason)
{
  return {status, 0, std::move(reason), {}};
}

} // namespace

FileImageSink::FileImageSink(std::filesystem::path path) : m_path(std::move(path)) {}

FileImageSink::~FileImageSink()
{
  release();
}

// Closing the only descriptor of the unnamed file frees its space unless publish() gave it a name;
// the callers hold m_mutex, except the destructor.
void FileImageSink::release()
{
  if (m_fd >= 0)
    close(m_fd);
  m_fd = -1;
}

bool FileImageSink::begin()
{
  std::lock_guard lock(m_mutex);
  // Drops any image of an earlier download, whether or not it was checked.
  release();
  // The image grows in an unnamed file in the folder it will be linked into, so nobody can reach
  // it through a name until it is complete, and the space goes back when the file is closed.
  std::filesystem::path folder;
  // Without a path the image is never published, so any temporary folder will do; with one, the
  // file must be made beside its target because linkat cannot give a file a name on another file
  // system.
  if (m_path.empty()) {
    const char* temporary = std::getenv("TMPDIR");
    folder = temporary && *temporary ? temporary : "/tmp";
  } else {
    folder = m_path.has_parent_path() ? m_path.parent_path() : std::filesystem::path(".");
  }
  // O_TMPFILE needs a folder on a file system that supports it; on failure m_fd stays -1, and
  // write() and check() then refuse.
  m_fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (m_fd < 0)
    m_failure = "cannot make the image file in " + folder.string() + ": " + std::strerror(errno);
  return m_fd >= 0;
}

bool FileImageSink::write(uint64_t offset, std::span<const uint8_t> bytes)
{
  std::lock_guard lock(m_mutex);
  if (m_fd < 0)
    return false;
  size_t done = 0;
  // pwrite may write fewer bytes than asked, so the loop goes on from the offset reached; a zero
  // return counts as a failure so the loop cannot spin forever.
  while (done < bytes.size()) {
    const ssize_t written = pwrite(m_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (written <= 0) {
      m_failure = std::string("cannot write the image at byte ") + std::to_string(offset + done) + ": " +
                  (written < 0 ? std::strerror(errno) : "nothing written");
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
}

std::string FileImageSink::takeFailure()
{
  std::lock_guard lock(m_mutex);
  return std::exchange(m_failure, {});
}

tImageCheck FileImageSink::check(uint64_t size)
{
  std::lock_guard lock(m_mutex);
  if (m_fd < 0)
    return refuse(eStatus::eErrFile, "no image received");
  // libext2fs opens the image by name; the unnamed file has one under /proc.
  const std::string name = "/proc/self/fd/" + std::to_string(m_fd);
  // Sets the file to exactly `size` bytes, cutting anything written past it or extending it with
  // zeros, so checkImage sees the length the host reported.
  if (ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
    release();
    return refuse(eStatus::eErrWrite, "cannot size the image");
  }
  tImageCheck result = checkImage(name, size);
  std::string reason;
  // A failed publish leaves the check's status as it is: the image is still judged, and only the
  // note records that it was not kept.
  if (!m_path.empty() && !publish(reason))
    result.note = "image not kept at " + m_path.string() + ": " + reason;
  // The image is let go after every check, so a second check() without a begin() refuses with "no
  // image received".
  release();
  return result;
}

bool FileImageSink::publish(std::string& reason)
{
  const std::string source = "/proc/self/fd/" + std::to_string(m_fd);
  struct stat existing {};
  // lstat does not follow a symbolic link, so a link at m_path is never S_ISREG and is refused
  // rather than followed.
  if (lstat(m_path.c_str(), &existing) == 0) {
    // Only the file whose device and inode this sink recorded at its last publish may be replaced.
    if (!S_ISREG(existing.st_mode) || existing.st_dev != m_publishedDevice || existing.st_ino != m_publishedInode) {
      reason = "the file is there already and this simulator did not write it";
      return false;
    }
    // Replaces the image this sink put there before, in one step: linked beside it, renamed over it.
    static std::atomic<unsigned> counter{0};
    // The hidden name holds the process id and a counter shared by all sinks in the process, so
    // two sinks publishing at once do not pick the same name.
    const std::filesystem::path beside =
        m_path.parent_path() /
        ("." + m_path.filename().string() + "." + std::to_string(getpid()) + "." + std::to_string(++counter));
    // AT_SYMLINK_FOLLOW makes linkat follow the /proc/self/fd link to the open file itself, which
    // is how an O_TMPFILE file gets a name.
    if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, beside.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      reason = std::strerror(errno);
      return false;
    }
    // rename replaces m_path in one step, so a reader sees either the old image or the new one; on
    // failure the extra name is removed again.
    if (rename(beside.c_str(), m_path.c_str()) != 0) {
      reason = std::strerror(errno);
      unlink(beside.c_str());
      return false;
    }
  } else if (errno != ENOENT || linkat(AT_FDCWD, source.c_str(), AT_FDCWD, m_path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    // The name could not be looked at, or linkat failed rather than replaced what appeared there
    // meanwhile.
    reason = std::strerror(errno);
    return false;
  }
  struct stat published {};
  // The recorded identity is what lets a later publish replace this file; if fstat fails, the
  // earlier identity stays.
  if (fstat(m_fd, &published) == 0) {
    m_publishedDevice = published.st_dev;
    m_publishedInode = published.st_ino;
  }
  return true;
}

tImageCheck checkImage(const std::string& file, uint64_t size)
{
  // The superblock starts at byte 1024 and is 1024 bytes long, so an image under 2048 bytes cannot
  // hold one.
  if (size < kSuperblockOffset + 1024)
    return refuse(eStatus::eErrFile, "image of " + std::to_string(size) + " bytes is too short for ext4");
  uint8_t superblock[1024];
  {
    // The superblock is read through a plain descriptor first, so the quick checks reject an image
    // before libext2fs is asked to open it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      return refuse(eStatus::eErrFile, "cannot read the image");
    const ssize_t length = pread(fd, superblock, sizeof superblock, kSuperblockOffset);
    close(fd);
    if (length != static_cast<ssize_t>(sizeof superblock))
      return refuse(eStatus::eErrFile, "cannot read the superblock");
  }
  const uint16_t magic = static_cast<uint16_t>(superblock[0x38] | superblock[0x39] << 8);
  if (magic != EXT2_SUPER_MAGIC)
    return refuse(eStatus::eErrFile, "no ext4 magic");
  const uint32_t logBlockSize = le32(superblock + 0x18);
  // The block size is 1024 shifted left by this field; values above 6 (64 KiB blocks) are refused
  // before the shift.
  if (logBlockSize > 6)
    return refuse(eStatus::eErrFile, "block size out of range");
  const uint64_t blockSize = uint64_t{1024} << logBlockSize;
  uint64_t blocks = le32(superblock + 0x04);
  // With the 64-bit feature the block count has a high half in a second field. Example: 262144
  // blocks of 4096 bytes match only a size of exactly 1073741824 bytes.
  if (le32(superblock + 0x60) & EXT4_FEATURE_INCOMPAT_64BIT)
    blocks |= uint64_t{le32(superblock + 0x150)} << 32;
  if (blocks * blockSize != size)
    return refuse(eStatus::eErrVerify, "size " + std::to_string(size) + " differs from " + std::to_string(blocks) +
                                           " blocks of " + std::to_string(blockSize) + " bytes");

  ext2_filsys fs = nullptr;
  if (ext2fs_open2(file.c_str(), nullptr, 0, 0, 0, unix_io_manager, &fs) != 0 || !fs)
    return refuse(eStatus::eErrVerify, "libext2fs cannot open the file system");
  // Closes the file system on every return below.
  struct Closer {
    ext2_filsys fs;
    ~Closer() { ext2fs_close_free(&fs); }
  } closer{fs};

  ext2_ino_t inode = 0;
  if (ext2fs_namei(fs, EXT2_ROOT_INO, EXT2_ROOT_INO, kReleaseFilePath, &inode) != 0)
    return refuse(eStatus::eErrVerify, std::string("no ") + kReleaseFilePath);
  ext2_file_t release = nullptr;
  if (ext2fs_file_open(fs, inode, 0, &release) != 0)
    return refuse(eStatus::eErrVerify, std::string("cannot open ") + kReleaseFilePath);
  // The buffer holds one byte more than is ever read, so the text stays terminated; a file larger
  // than 64 bytes, or whose size cannot be read, is refused even when the read itself succeeded.
  char text[kLongestReleaseFile + 1] = {};
  unsigned int got = 0;
  __u64 fileSize = 0;
  const bool large = ext2fs_file_get_lsize(release, &fileSize) != 0 || fileSize > kLongestReleaseFile;
  const errcode_t readError = ext2fs_file_read(release, text, kLongestReleaseFile, &got);
  ext2fs_file_close(release);
  if (large || readError != 0)
    return refuse(eStatus::eErrVerify, std::string("unreadable ") + kReleaseFilePath);
  // Only the bytes actually read are parsed, and parseRelease trims a trailing line break.
  const auto value = parseRelease(std::string_view(text, got));
  if (!value)
    return refuse(eStatus::eErrVerify, std::string("no release in ") + kReleaseFilePath);
  return {eStatus::eOk, *value, {}, {}};
}

} // namespace Kelo::DeviceSim
