/*
 * Implements the framebuffer calls twice: with ioctl requests on a device, and on a host with a
 * regular file and a table of open descriptors. There FbOpen fills a table entry, the information
 * calls read it, FbPutVarInfo checks and stores a pan and then records the page shown, and FbClose
 * drops the entry. FbReadPans and FbLoadPanFrame read those records back by device path, so they
 * need no open descriptor. A mutex guards the table.
 */
#include "platform/framebuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/device_root.h"

#ifdef KESTU_DEVICE_BUILD
#include <linux/fb.h>
#include <sys/ioctl.h>
#endif

namespace platform {

namespace {

std::string PanDir(const std::string& host_path) { return host_path + ".pans"; }

#ifndef KESTU_DEVICE_BUILD

constexpr uint32_t kDefaultXres = 600;
constexpr uint32_t kDefaultYres = 800;

// Adding 31 and clearing the low five bits gives the next multiple of 32: 600 becomes 631, then
// 608, while 608 stays 608.
uint32_t RoundUp32(uint32_t v) { return (v + 31) & ~31u; }

// The data goes to a temporary file that is then renamed over the target, so a reader finds the
// old file or the complete new one, not a part. The process id keeps two processes from sharing a
// temporary file.
bool WriteWhole(const std::string& path, const void* data, size_t size) {
  std::string tmp = path + ".tmp." + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  // write may accept fewer bytes than asked, so the loop goes on from where it stopped. An error
  // leaves done short of size, which the check below turns into a failure.
  while (done < size) {
    ssize_t n = write(fd, p + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = close(fd) == 0 && done == size;
  if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

// What the host form knows of an open device node.
struct HostFb {
  std::string path;  // host path of the node
  FbVarInfo var{};
  uint32_t smem_len = 0;
  int next_seq = 0;
};

// Guards g_open and the entries in it. FbPutVarInfo holds it while recording too, so the pans of
// concurrent threads are numbered and written one at a time.
std::mutex g_mu;
std::map<int, HostFb> g_open;

// A missing config file leaves the defaults and counts as success. A value outside 1 to 8192 fails
// under any key, even an unknown one.
bool ReadGeometry(const std::string& host_path, uint32_t* xres, uint32_t* yres) {
  *xres = kDefaultXres;
  *yres = kDefaultYres;
  std::ifstream in(host_path + ".conf");
  std::string key;
  long value;
  while (in >> key >> value) {
    if (value <= 0 || value > 8192) return false;
    if (key == "xres") *xres = static_cast<uint32_t>(value);
    if (key == "yres") *yres = static_cast<uint32_t>(value);
  }
  return true;
}

// One line stands for one pan, so numbering goes on where an earlier session ended: three lines
// make the next sequence number 3.
int CountPans(const std::string& host_path) {
  std::ifstream in(PanDir(host_path) + "/index");
  int n = 0;
  std::string line;
  while (std::getline(in, line)) ++n;
  return n;
}

uint64_t Fnv1a(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) {
    h ^= data[i];
    h *= 1099511628211ull;
  }
  return h;
}

// Keeps a record of the page that a pan shows.
void RecordPan(int fd, HostFb* fb) {
  // Only the visible pixels are copied: with 600 of 608 pixels per row, the 8 padding pixels are
  // left out and do not affect the checksum.
  const FbVarInfo& v = fb->var;
  size_t row_bytes = static_cast<size_t>(v.xres) * 2;
  size_t line = static_cast<size_t>(v.xres_virtual) * 2;
  std::vector<uint8_t> frame(row_bytes * v.yres);
  for (uint32_t y = 0; y < v.yres; ++y) {
    // With yoffset 800, row 3 and 1216 bytes per line, the row starts at byte 803 * 1216 =
    // 976,448.
    off_t at = static_cast<off_t>((static_cast<size_t>(v.yoffset) + y) * line);
    if (pread(fd, frame.data() + y * row_bytes, row_bytes, at) != static_cast<ssize_t>(row_bytes)) return;
  }
  char sum[17];
  std::snprintf(sum, sizeof(sum), "%016" PRIx64, Fnv1a(frame.data(), frame.size()));
  std::string dir = PanDir(fb->path);
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return;
  std::string frame_path = dir + "/" + sum + ".rgb565";
  // Pictures are named by their checksum, so one that is already on disk is not written again.
  if (access(frame_path.c_str(), F_OK) != 0 && !WriteWhole(frame_path, frame.data(), frame.size())) return;
  char rec[96];
  // The page is a whole division: offset 800 of an 800-row screen is page 1, while offset 400
  // counts as page 0. The sequence number is taken only here, so a pan given up earlier uses none.
  int n = std::snprintf(rec, sizeof(rec), "%d %u %u %u %s\n", fb->next_seq++, v.yoffset / v.yres, v.xres,
                        v.yres, sum);
  int ifd = open((dir + "/index").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (ifd < 0) return;
  if (write(ifd, rec, static_cast<size_t>(n)) != n) std::fprintf(stderr, "framebuffer: pan record cut short\n");
  close(ifd);
}

#endif  // !KESTU_DEVICE_BUILD

}  // namespace

#ifdef KESTU_DEVICE_BUILD

int FbOpen(const std::string& device_path) { return open(DevicePath(device_path).c_str(), O_RDWR | O_CLOEXEC); }

int FbGetFixedInfo(int fd, FbFixedInfo* info) {
  fb_fix_screeninfo fi;
  if (ioctl(fd, FBIOGET_FSCREENINFO, &fi) < 0) return -1;
  info->smem_len = fi.smem_len;
  info->line_length = fi.line_length;
  return 0;
}

int FbGetVarInfo(int fd, FbVarInfo* info) {
  fb_var_screeninfo vi;
  if (ioctl(fd, FBIOGET_VSCREENINFO, &vi) < 0) return -1;
  info->xres = vi.xres;
  info->yres = vi.yres;
  info->xres_virtual = vi.xres_virtual;
  info->yres_virtual = vi.yres_virtual;
  info->xoffset = vi.xoffset;
  info->yoffset = vi.yoffset;
  info->bits_per_pixel = vi.bits_per_pixel;
  return 0;
}

int FbPutVarInfo(int fd, const FbVarInfo* info) {
  fb_var_screeninfo vi;
  // The current settings are read first because FbVarInfo carries only some of the driver's
  // fields; the others must go back unchanged.
  if (ioctl(fd, FBIOGET_VSCREENINFO, &vi) < 0) return -1;
  vi.xres = info->xres;
  vi.yres = info->yres;
  vi.xres_virtual = info->xres_virtual;
  vi.yres_virtual = info->yres_virtual;
  vi.xoffset = info->xoffset;
  vi.yoffset = info->yoffset;
  vi.bits_per_pixel = info->bits_per_pixel;
  return ioctl(fd, FBIOPUT_VSCREENINFO, &vi) < 0 ? -1 : 0;
}

void FbClose(int fd) {
  if (fd >= 0) close(fd);
}

bool FbCreateHostDevice(const std::string&, uint32_t, uint32_t, uint32_t) { return false; }

#else

int FbOpen(const std::string& device_path) {
  std::string path = DevicePath(device_path);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  HostFb fb;
  fb.path = path;
  uint32_t xres, yres;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ReadGeometry(path, &xres, &yres)) {
    close(fd);
    // Set after close, which could itself change errno.
    errno = ENOTTY;
    return -1;
  }
  fb.var.xres = xres;
  fb.var.yres = yres;
  fb.var.xres_virtual = RoundUp32(xres);
  // Two pages are reported whatever the file size; FbPutVarInfo is where the memory is compared
  // with the request.
  fb.var.yres_virtual = 2 * yres;
  fb.var.bits_per_pixel = 16;
  fb.smem_len = static_cast<uint32_t>(st.st_size);
  fb.next_seq = CountPans(path);
  std::lock_guard<std::mutex> lock(g_mu);
  g_open[fd] = fb;
  return fd;
}

int FbGetFixedInfo(int fd, FbFixedInfo* info) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_open.find(fd);
  if (it == g_open.end()) {
    errno = EBADF;
    return -1;
  }
  info->smem_len = it->second.smem_len;
  // Padding is included: 608 pixels of 2 bytes make 1216, so callers must step by this and not by
  // xres.
  info->line_length = it->second.var.xres_virtual * 2;
  return 0;
}

int FbGetVarInfo(int fd, FbVarInfo* info) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_open.find(fd);
  if (it == g_open.end()) {
    errno = EBADF;
    return -1;
  }
  *info = it->second.var;
  return 0;
}

int FbPutVarInfo(int fd, const FbVarInfo* info) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_open.find(fd);
  if (it == g_open.end()) {
    errno = EBADF;
    return -1;
  }
  HostFb& fb = it->second;
  // The host screen has a fixed mode: only the pan and the page count change.
  uint64_t need = static_cast<uint64_t>(fb.var.xres_virtual) * 2 * info->yres_virtual;
  // For 600 x 800, 1600 virtual rows need 608 * 2 * 1600 = 1,945,600 bytes, just what a two-page
  // file holds. A yoffset of 800 then fits and 801 does not. A refused request changes nothing, as
  // the entry is updated only below.
  if (info->xres != fb.var.xres || info->yres != fb.var.yres || info->bits_per_pixel != 16 ||
      info->xres_virtual != fb.var.xres_virtual || info->yres_virtual < info->yres ||
      need > fb.smem_len || info->xoffset != 0 ||
      static_cast<uint64_t>(info->yoffset) + info->yres > info->yres_virtual) {
    errno = EINVAL;
    return -1;
  }
  fb.var.yres_virtual = info->yres_virtual;
  fb.var.yoffset = info->yoffset;
  // RecordPan needs the new yoffset, so it follows the update. It reports nothing back, and the
  // pan succeeds even if no record could be kept.
  RecordPan(fd, &fb);
  return 0;
}

void FbClose(int fd) {
  if (fd < 0) return;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    // The entry goes before the descriptor is closed. Afterwards the system may give the same
    // number to another thread's FbOpen, and a late erase would remove that new entry.
    g_open.erase(fd);
  }
  close(fd);
}

bool FbCreateHostDevice(const std::string& device_path, uint32_t xres, uint32_t yres, uint32_t pages) {
  if (xres == 0 || yres == 0 || xres > 8192 || yres > 8192) return false;
  std::string path = DevicePath(device_path);
  // Creates each parent directory in turn, starting past the leading slash. Results are ignored
  // since most may exist already; a real failure shows when the files are written.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0755);
  }
  std::string conf = "xres " + std::to_string(xres) + "\nyres " + std::to_string(yres) + "\n";
  if (!WriteWhole(path + ".conf", conf.data(), conf.size())) return false;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // ftruncate extends the emptied file with zero bytes, so each page starts with all pixels 0.
  off_t size = static_cast<off_t>(RoundUp32(xres)) * 2 * yres * pages;
  bool ok = ftruncate(fd, size) == 0;
  ok = close(fd) == 0 && ok;
  return ok;
}

#endif  // KESTU_DEVICE_BUILD

void* FbMap(int fd, size_t length) {
  // The mapping is shared so that drawing reaches the device or file itself; a private one would
  // hide the pixels from RecordPan, which reads the file.
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : p;
}

void FbUnmap(void* memory, size_t length) {
  if (memory != nullptr) munmap(memory, length);
}

std::vector<FbPan> FbReadPans(const std::string& device_path) {
  std::vector<FbPan> pans;
  std::ifstream in(PanDir(DevicePath(device_path)) + "/index");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    FbPan p;
    // A line that lacks a field or does not parse is skipped and the rest are still read.
    if (ls >> p.seq >> p.page >> p.width >> p.height >> p.checksum) pans.push_back(p);
  }
  return pans;
}

bool FbLoadPanFrame(const std::string& device_path, const FbPan& pan, std::vector<uint16_t>* pixels) {
  // The checksum becomes part of a file name, and a slash in it could lead out of the record
  // directory.
  if (pan.checksum.find('/') != std::string::npos) return false;
  std::ifstream in(PanDir(DevicePath(device_path)) + "/" + pan.checksum + ".rgb565", std::ios::binary);
  if (!in) return false;
  size_t count = static_cast<size_t>(pan.width) * pan.height;
  pixels->assign(count, 0);
  in.read(reinterpret_cast<char*>(pixels->data()), static_cast<std::streamsize>(count * 2));
  // A short file gives false, but pixels has by then been resized and partly filled.
  return static_cast<size_t>(in.gcount()) == count * 2;
}

}  // namespace platform
