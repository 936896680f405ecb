#pragma once
// Program-wide variables that a test changes, put back as they were when the test ends: a
// fixture member `Keep keep{workdir, savename};` copies them when the fixture is made and
// restores them when it goes, after TearDown.
#include <tuple>

template <typename... T> class Keep {
  public:
    explicit Keep(T &...variables) : places(variables...), values(variables...) {}
    ~Keep() { places = values; }
    Keep(const Keep &) = delete;
    Keep &operator=(const Keep &) = delete;

  private:
    std::tuple<T &...> places;
    std::tuple<T...> values;
};
