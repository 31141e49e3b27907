// The floor a client's value change is measured against: every client a record of its
// own, allocated one by one as the clients are, that takes a value through a function
// pointer the compiler cannot see through. It is what setting a value costs with no host
// in between: a call, a length check and a copy.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include <zev/atom.h>

struct bare_client {
    long count = 0;
    t_atom value[4];
};

using bare_setter = void (*)(bare_client*, long, const t_atom*);

inline void bare_set(bare_client* c, long ac, const t_atom* av) {
    long n = ac < 4 ? ac : 4;
    for (long k = 0; k < n; ++k) c->value[k] = av[k];
    c->count = n;
}

class bare_floor {
public:
    explicit bare_floor(std::size_t clients) {
        for (std::size_t i = 0; i < clients; ++i) clients_.push_back(std::make_unique<bare_client>());
    }

    // Gives client i values[i], in order.
    void set_all(const std::vector<std::vector<t_atom>>& values) {
        bare_setter set = setter_;
        for (std::size_t i = 0; i < clients_.size(); ++i)
            set(clients_[i].get(), static_cast<long>(values[i].size()), values[i].data());
    }

    // Stops the run unless every client holds its value of values.
    void check(const std::vector<std::vector<t_atom>>& values) const {
        for (std::size_t i = 0; i < clients_.size(); ++i) {
            const bare_client& c = *clients_[i];
            if (c.count != static_cast<long>(values[i].size())) std::abort();
            for (long k = 0; k < c.count; ++k)
                if (c.value[k].a_w.w_float != values[i][static_cast<std::size_t>(k)].a_w.w_float) std::abort();
        }
    }

private:
    std::vector<std::unique_ptr<bare_client>> clients_;
    // volatile: the call stays an indirect call through a pointer, as a host's is.
    volatile bare_setter setter_ = bare_set;
};
