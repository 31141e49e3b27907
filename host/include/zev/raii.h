// Owning handles for host resources, for plug-in and kit code.
#pragma once

#include <memory>
#include <span>

#include "zev/object.h"
#include "zev/queue.h"
#include "zev/sysmem.h"

namespace zev {

// An atom list in a host memory block (as getvalueof hands it over).
class atoms {
public:
    atoms() = default;
    atoms(long ac, t_atom* av) : count_(av ? ac : 0), block_(av) {}  // takes av
    atoms(const atoms&) = delete;
    atoms& operator=(const atoms&) = delete;
    atoms(atoms&& o) noexcept : count_(o.count_), block_(o.block_) { o.count_ = 0; o.block_ = nullptr; }
    atoms& operator=(atoms&& o) noexcept {
        if (this != &o) { reset(); count_ = o.count_; block_ = o.block_; o.count_ = 0; o.block_ = nullptr; }
        return *this;
    }
    ~atoms() { reset(); }

    // A copy of (ac, av), in the block held when it has that length, else in a new one;
    // false when a new block cannot be had, and then the atoms held before stay.
    bool assign(long ac, const t_atom* av) {
        if (ac <= 0) {
            reset();
            return true;
        }
        if (ac == count_) {
            // A value of the same length (a client's values mostly are) needs no new block.
            for (long i = 0; i < ac; ++i) block_[i] = av[i];
            return true;
        }
        auto* p = reinterpret_cast<t_atom*>(sysmem_newptr(sizeof(t_atom) * static_cast<std::size_t>(ac)));
        if (!p) return false;
        for (long i = 0; i < ac; ++i) p[i] = av[i];
        reset();
        block_ = p;
        count_ = ac;
        return true;
    }
    void reset() {
        if (block_) sysmem_freeptr(block_);
        block_ = nullptr;
        count_ = 0;
    }
    // Gives up the block: the caller frees it.
    t_atom* release() { t_atom* p = block_; block_ = nullptr; count_ = 0; return p; }

    long size() const { return count_; }
    bool empty() const { return count_ == 0; }
    t_atom* data() const { return block_; }
    std::span<t_atom> span() const { return {block_, static_cast<std::size_t>(count_)}; }
    t_atom& operator[](long i) const { return block_[i]; }

private:
    long count_ = 0;
    t_atom* block_ = nullptr;
};

struct object_deleter {
    void operator()(t_object* o) const { object_free(o); }
};
// An owned host object.
template <class T = t_object>
using object_ptr = std::unique_ptr<T, object_deleter>;

struct qelem_deleter {
    void operator()(t_qelem* q) const { qelem_free(q); }
};
// An owned qelem: unset and freed with its owner.
using qelem_ptr = std::unique_ptr<t_qelem, qelem_deleter>;

}  // namespace zev
