update DB_VARS set DB_VERSION = 738;
