-- The save profile: the screens seen, written and read back to check it.

local PROFILE = "demo_profile.dat"
local MAGIC = "VEYL-DEMO"

function SaveProfile()
    local writer = CreateProfileSerializer(PROFILE)
    if not writer then
        return false
    end
    local names = VisitedNames()
    writer:WriteString(MAGIC)
    writer:WriteNumber(#names)
    for _, name in ipairs(names) do
        writer:WriteString(name)
    end
    writer:Close()
    return true
end

-- The names the profile holds, or nil when it is missing or damaged.
function ReadProfile()
    local reader = CreateProfileDeserializer(PROFILE)
    if not reader or not reader:testCheckSum() or reader:ReadString() ~= MAGIC then
        return nil
    end
    -- The count comes from the file, which anyone may have edited: read only
    -- the names that are there. No name is empty, and a record past the end
    -- of the data reads as "" (the engine logs the first one).
    local names = {}
    for i = 1, reader:ReadNumber() do
        local name = reader:ReadString()
        if name == "" then
            break
        end
        names[i] = name
    end
    return names
end

function SaveAndCheckProfile()
    if not SaveProfile() then
        return
    end
    local names = ReadProfile()
    if names then
        VLog(2, "DEMO profile read back: " .. table.concat(names, ", "))
    else
        VLog(1, "DEMO profile did not read back")
    end
end
