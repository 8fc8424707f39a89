#include "platform/change_notifier.h"

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velloran::platform {

namespace {

std::atomic<int> gWatchLimit{-1};
std::atomic<int> gQueueLimit{-1};

constexpr uint32_t kSubfolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                    IN_CLOSE_WRITE | IN_ONLYDIR | IN_DONT_FOLLOW;
// A shared folder may itself be a symbolic link to a folder: follow it.
constexpr uint32_t kRootMask = kSubfolderMask & ~IN_DONT_FOLLOW;

// Folders reached through links deeper than this are not watched (the scan
// walks no deeper either).
constexpr long kMaxLinkedDepth = 128;

std::string reasonFor(int err) {
    switch (err) {
        case ENOSPC:
            return "the system's limit of folder watches is reached "
                   "(fs.inotify.max_user_watches)";
        case EACCES:
            return "permission denied";
        case ENOENT:
            return "the folder does not exist";
        case ENOTDIR:
            return "not a folder";
        default:
            return std::strerror(err);
    }
}

std::string joinRel(const std::string& rel, const std::string& name) {
    return rel.empty() ? name : rel + "/" + name;
}

bool hasPrefixDir(const std::string& rel, const std::string& dir) {
    return rel == dir || (rel.size() > dir.size() && rel.compare(0, dir.size(), dir) == 0 &&
                          rel[dir.size()] == '/');
}

}  // namespace

struct ChangeNotifier::Impl {
    struct Owner {
        int rootId;
        std::string rel;  // folder relative to the root ("" for the root itself)
    };
    struct Root {
        std::string path;  // without a trailing separator (unless "/")
    };

    int inotifyFd = -1;
    int wakeFd = -1;
    std::map<int, Root> roots;
    std::map<int, std::vector<Owner>> owners;       // by watch descriptor
    std::set<std::pair<int, std::string>> created;  // files created, not yet closed
    std::deque<ChangeBatch> ready;
    std::mutex problemsLock;
    std::vector<WatchProblem> problems;
    int nextRootId = 1;

    ~Impl() {
        if (inotifyFd >= 0) close(inotifyFd);
        if (wakeFd >= 0) close(wakeFd);
    }

    std::string fullPath(const Owner& o) const {
        auto it = roots.find(o.rootId);
        if (it == roots.end()) return {};
        if (o.rel.empty()) return it->second.path;
        return it->second.path == "/" ? "/" + o.rel : it->second.path + "/" + o.rel;
    }

    void report(const std::string& folder, int err) {
        std::lock_guard<std::mutex> lock(problemsLock);
        problems.push_back({folder, reasonFor(err)});
    }

    // Adds one watch; returns the descriptor or -1 with errno set.
    int addWatch(const std::string& path, uint32_t mask) {
        int limit = gWatchLimit.load();
        if (limit >= 0 && static_cast<int>(owners.size()) >= limit) {
            errno = ENOSPC;
            return -1;
        }
        return inotify_add_watch(inotifyFd, path.c_str(), mask);
    }

    // One folder may be reached under several names of one root, through
    // symbolic links: each name is an owner of the folder's watch.
    void attach(int wd, const Owner& owner) {
        auto& list = owners[wd];
        for (auto& o : list)
            if (o.rootId == owner.rootId && o.rel == owner.rel) return;
        list.push_back(owner);
    }

    // Whether the folder link at `rel` leads back to a folder on its own way
    // from the root (following it would never end).
    bool linkLoops(const Owner& at) const {
        char* target = realpath(fullPath(at).c_str(), nullptr);
        if (!target) return true;
        std::string real = target;
        free(target);
        std::string rel = at.rel;
        for (;;) {
            size_t slash = rel.rfind('/');
            rel = slash == std::string::npos ? std::string() : rel.substr(0, slash);
            char* up = realpath(fullPath({at.rootId, rel}).c_str(), nullptr);
            bool same = up && real == up;
            free(up);
            if (same) return true;
            if (rel.empty()) return false;
        }
    }

    // Watches `owner`'s folder and everything below it. Subfolders that
    // cannot be watched are reported; the walk goes on with the others.
    // Folders linked to are watched under the link's name too, as the scan
    // walks them, unless the link leads back to a folder on its way.
    void watchTree(const Owner& owner, uint32_t firstMask = kSubfolderMask,
                   std::set<std::pair<int, std::string>>* seen = nullptr) {
        std::vector<Owner> stack{owner};
        while (!stack.empty()) {
            Owner cur = stack.back();
            stack.pop_back();
            std::string path = fullPath(cur);
            uint32_t mask = cur.rel == owner.rel ? firstMask : kSubfolderMask;
            struct stat lst;
            if (!cur.rel.empty() && lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
                if (std::count(cur.rel.begin(), cur.rel.end(), '/') >= kMaxLinkedDepth ||
                    linkLoops(cur))
                    continue;
                mask &= ~IN_DONT_FOLLOW;
            }
            int wd = addWatch(path, mask);
            if (wd < 0) {
                if (errno != ENOENT && errno != ENOTDIR) report(path, errno);
                continue;
            }
            attach(wd, cur);
            if (seen) seen->insert({wd, cur.rel});
            DIR* d = opendir(path.c_str());
            if (!d) continue;
            while (dirent* e = readdir(d)) {
                if (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) continue;
                std::string name = e->d_name;
                // Nothing below a hidden folder is catalogued; it gets a
                // watch only if it is renamed to a visible name.
                if (name == "." || name == ".." || name[0] == '.') continue;
                if (e->d_type != DT_DIR) {
                    struct stat st;
                    std::string child = path + "/" + name;
                    if (stat(child.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
                }
                stack.push_back({cur.rootId, joinRel(cur.rel, name)});
            }
            closedir(d);
        }
    }

    // Stops watching `rel` and below for one root (a folder that moved away).
    void unwatchTree(int rootId, const std::string& rel) {
        for (auto it = owners.begin(); it != owners.end();) {
            auto& list = it->second;
            for (auto o = list.begin(); o != list.end();) {
                if (o->rootId == rootId && hasPrefixDir(o->rel, rel))
                    o = list.erase(o);
                else
                    ++o;
            }
            if (list.empty()) {
                inotify_rm_watch(inotifyFd, it->first);
                it = owners.erase(it);
            } else {
                ++it;
            }
        }
    }

    void renameTree(int rootId, const std::string& from, const std::string& to) {
        for (auto& [wd, list] : owners)
            for (auto& o : list)
                if (o.rootId == rootId && hasPrefixDir(o.rel, from))
                    o.rel = to + o.rel.substr(from.size());
    }

    void emit(int rootId, int action, const std::string& rel, bool isDir) {
        if (ready.empty() || ready.back().folderId != rootId || ready.back().overflow)
            ready.push_back(ChangeBatch{rootId, {}, false});
        ready.back().records.push_back({action, rel, isDir});
    }

    void emitAll(int wd, int action, const std::string& name, bool isDir) {
        auto it = owners.find(wd);
        if (it == owners.end()) return;
        for (const auto& o : it->second) emit(o.rootId, action, joinRel(o.rel, name), isDir);
    }

    std::vector<Owner> ownersOf(int wd) const {
        auto it = owners.find(wd);
        return it == owners.end() ? std::vector<Owner>{} : it->second;
    }

    // A new entry that is complete at once; a link to a folder is watched
    // under its name.
    void linkOrFileAppeared(int wd, const std::string& name) {
        for (const auto& o : ownersOf(wd)) {
            Owner child{o.rootId, joinRel(o.rel, name)};
            emit(o.rootId, kChangeAdded, child.rel, false);
            struct stat st;
            if (name[0] != '.' && stat(fullPath(child).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                watchTree(child);
        }
    }

    // An entry that was not a folder went away: if it was a link to one, the
    // watches under its name go with it.
    void unwatchLink(int wd, const std::string& name) {
        for (const auto& o : ownersOf(wd)) unwatchTree(o.rootId, joinRel(o.rel, name));
    }

    void folderAppeared(int wd, const std::string& name) {
        for (const auto& o : ownersOf(wd)) {
            Owner child{o.rootId, joinRel(o.rel, name)};
            emit(o.rootId, kChangeAdded, child.rel, true);
            if (name[0] != '.') watchTree(child);
        }
    }

    void folderLeft(int wd, const std::string& name) {
        for (const auto& o : ownersOf(wd)) {
            std::string rel = joinRel(o.rel, name);
            emit(o.rootId, kChangeRemoved, rel, true);
            unwatchTree(o.rootId, rel);
        }
    }

    void handleMove(const inotify_event& from, const inotify_event* to) {
        bool isDir = from.mask & IN_ISDIR;
        std::string fromName = from.len ? from.name : "";
        created.erase({from.wd, fromName});
        if (!to) {  // moved out of every watched folder
            if (isDir) {
                folderLeft(from.wd, fromName);
            } else {
                emitAll(from.wd, kChangeRemoved, fromName, false);
                unwatchLink(from.wd, fromName);
            }
            return;
        }
        std::string toName = to->len ? to->name : "";
        if (from.wd == to->wd) {  // a name change inside one folder
            for (const auto& o : ownersOf(from.wd)) {
                std::string oldRel = joinRel(o.rel, fromName), newRel = joinRel(o.rel, toName);
                emit(o.rootId, kChangeOldName, oldRel, isDir);
                emit(o.rootId, kChangeNewName, newRel, isDir);
                renameTree(o.rootId, oldRel, newRel);  // a folder, or a link to one
                if (!isDir) continue;
                if (fromName[0] == '.' && toName[0] != '.') watchTree({o.rootId, newRel});
            }
            return;
        }
        // Between two folders: gone from one, new in the other.
        if (isDir) {
            folderLeft(from.wd, fromName);
            folderAppeared(to->wd, toName);
        } else {
            emitAll(from.wd, kChangeRemoved, fromName, false);
            unwatchLink(from.wd, fromName);
            linkOrFileAppeared(to->wd, toName);
        }
    }

    void process(const char* buf, ssize_t len) {
        std::vector<const inotify_event*> events;
        for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= len;) {
            auto* ev = reinterpret_cast<const inotify_event*>(buf + off);
            events.push_back(ev);
            off += sizeof(inotify_event) + ev->len;
        }
        int queueLimit = gQueueLimit.load();
        if (queueLimit >= 0 && static_cast<int>(events.size()) > queueLimit) {
            // What the kernel does when its queue overflows: the events are
            // lost and one overflow notice is left in their place.
            overflowed();
            return;
        }
        std::set<size_t> consumed;
        for (size_t i = 0; i < events.size(); ++i) {
            if (consumed.count(i)) continue;
            const inotify_event& ev = *events[i];
            std::string name = ev.len ? ev.name : "";
            bool isDir = ev.mask & IN_ISDIR;
            if (ev.mask & IN_Q_OVERFLOW) {
                overflowed();
                continue;
            }
            if (ev.mask & IN_IGNORED) {
                owners.erase(ev.wd);
                continue;
            }
            if (ev.mask & IN_MOVED_FROM) {
                const inotify_event* partner = nullptr;
                for (size_t j = i + 1; j < events.size(); ++j)
                    if ((events[j]->mask & IN_MOVED_TO) && events[j]->cookie == ev.cookie) {
                        partner = events[j];
                        consumed.insert(j);
                        break;
                    }
                handleMove(ev, partner);
            } else if (ev.mask & IN_MOVED_TO) {  // moved in from outside
                if (isDir)
                    folderAppeared(ev.wd, name);
                else
                    linkOrFileAppeared(ev.wd, name);
            } else if (ev.mask & IN_CREATE) {
                if (isDir)
                    folderAppeared(ev.wd, name);
                else if (completeWhenCreated(ev.wd, name))
                    linkOrFileAppeared(ev.wd, name);
                else
                    created.insert({ev.wd, name});  // reported when closed
            } else if (ev.mask & IN_CLOSE_WRITE) {
                bool isNew = created.erase({ev.wd, name}) > 0;
                emitAll(ev.wd, isNew ? kChangeAdded : kChangeModified, name, false);
            } else if (ev.mask & IN_DELETE) {
                created.erase({ev.wd, name});
                emitAll(ev.wd, kChangeRemoved, name, isDir);
                if (!isDir) unwatchLink(ev.wd, name);
            }
        }
    }

    // Whether a new entry that is not a folder is complete at once: a link,
    // a second name of an existing file, a pipe or a device is never written
    // and closed, so waiting for its close would lose it.
    bool completeWhenCreated(int wd, const std::string& name) const {
        auto it = owners.find(wd);
        if (it == owners.end() || it->second.empty()) return false;
        std::string path = fullPath(it->second.front());
        path = path == "/" ? "/" + name : path + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) return false;  // gone again: its removal follows
        return !S_ISREG(st.st_mode) || st.st_nlink > 1;
    }

    // The events are lost: which folders appeared, vanished or changed their
    // names is unknown, so every tree is watched afresh, and each root is
    // told (a batch without records) so that its folder is read again.
    void overflowed() {
        created.clear();
        for (auto it = ready.begin(); it != ready.end();)
            it = it->overflow ? ++it : ready.erase(it);
        for (const auto& [id, root] : roots) {
            // Watching a folder again keeps its watch and takes its present
            // place; folders that were not met any more have gone away.
            std::set<std::pair<int, std::string>> seen;
            watchTree({id, ""}, kRootMask, &seen);
            for (auto it = owners.begin(); it != owners.end();) {
                int wd = it->first;
                std::erase_if(it->second, [&](const Owner& o) {
                    return o.rootId == id && !seen.count({wd, o.rel});
                });
                if (it->second.empty()) {
                    inotify_rm_watch(inotifyFd, it->first);
                    it = owners.erase(it);
                } else {
                    ++it;
                }
            }
            ready.push_back(ChangeBatch{id, {}, true});
        }
    }

    // Reads every event the kernel has queued now.
    void drain() {
        alignas(inotify_event) char buf[64 * 1024];
        for (;;) {
            ssize_t n = read(inotifyFd, buf, sizeof buf);
            if (n <= 0) break;
            process(buf, n);
        }
    }
};

ChangeNotifier::ChangeNotifier(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChangeNotifier::~ChangeNotifier() = default;

std::unique_ptr<ChangeNotifier> ChangeNotifier::create() {
    auto impl = std::make_unique<Impl>();
    impl->inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    impl->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC | EFD_SEMAPHORE);
    if (impl->inotifyFd < 0 || impl->wakeFd < 0) return nullptr;
    return std::unique_ptr<ChangeNotifier>(new ChangeNotifier(std::move(impl)));
}

int ChangeNotifier::addFolder(const std::string& folder, WatchProblem* problem) {
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    int wd = impl_->addWatch(path, kRootMask);
    if (wd < 0) {
        if (problem) *problem = {folder, reasonFor(errno)};
        return 0;
    }
    int id = impl_->nextRootId++;
    impl_->roots[id] = {path};
    impl_->attach(wd, Impl::Owner{id, ""});
    // Subfolders.
    DIR* d = opendir(path.c_str());
    if (d) {
        std::vector<std::string> subdirs;
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == ".." || name[0] == '.') continue;
            if (e->d_type == DT_DIR) {
                subdirs.push_back(name);
            } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
                struct stat st;  // links to folders included
                if (stat((path + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                    subdirs.push_back(name);
            }
        }
        closedir(d);
        for (const auto& s : subdirs) impl_->watchTree({id, s});
    }
    return id;
}

void ChangeNotifier::removeFolder(int folderId) {
    if (!impl_->roots.count(folderId)) return;
    for (auto it = impl_->owners.begin(); it != impl_->owners.end();) {
        auto& list = it->second;
        std::erase_if(list, [&](const Impl::Owner& o) { return o.rootId == folderId; });
        if (list.empty()) {
            inotify_rm_watch(impl_->inotifyFd, it->first);
            it = impl_->owners.erase(it);
        } else {
            ++it;
        }
    }
    impl_->roots.erase(folderId);
    std::erase_if(impl_->ready, [&](const ChangeBatch& b) { return b.folderId == folderId; });
}

void ChangeNotifier::clear() {
    while (!impl_->roots.empty()) removeFolder(impl_->roots.begin()->first);
    impl_->created.clear();
}

bool ChangeNotifier::wait(ChangeBatch& batch, std::chrono::milliseconds timeout, bool* woken) {
    if (woken) *woken = false;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (!impl_->ready.empty()) {
            batch = std::move(impl_->ready.front());
            impl_->ready.pop_front();
            return true;
        }
        int waitMs = -1;
        if (timeout.count() >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            waitMs = left.count() < 0 ? 0 : static_cast<int>(left.count());
        }
        pollfd fds[2] = {{impl_->wakeFd, POLLIN, 0}, {impl_->inotifyFd, POLLIN, 0}};
        int r = poll(fds, 2, waitMs);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t one;
            if (read(impl_->wakeFd, &one, sizeof one) == sizeof one) {
                if (woken) *woken = true;
                return false;
            }
        }
        if (fds[1].revents & POLLIN) impl_->drain();
        if (r == 0 && impl_->ready.empty()) return false;
    }
}

void ChangeNotifier::wake() {
    uint64_t one = 1;
    ssize_t n = write(impl_->wakeFd, &one, sizeof one);
    (void)n;
}

std::vector<WatchProblem> ChangeNotifier::takeProblems() {
    std::lock_guard<std::mutex> lock(impl_->problemsLock);
    std::vector<WatchProblem> out;
    out.swap(impl_->problems);
    return out;
}

void ChangeNotifier::setWatchLimitForTesting(int maxWatches) {
    gWatchLimit = maxWatches;
}

void ChangeNotifier::setQueueLimitForTesting(int maxEvents) {
    gQueueLimit = maxEvents;
}

}  // namespace velloran::platform
