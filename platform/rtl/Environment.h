// What the process is told of its user: the environment and the password
// database.
#pragma once

#include <optional>
#include <string>

// An environment variable's value; nullopt when it is not set.
std::optional<std::string> GetEnvironmentVariable(const char *name);

// The home folder of the real user in the password database; empty when the
// user has no entry there or the entry names none.
std::string PasswordDatabaseHome();
